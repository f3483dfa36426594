/*
 * Finds passages by key in a base's index and serves the bytes of its text file. find_passage is
 * the way in: it loads the named base when another one is current, pads the key and searches the
 * entries by halves. The record range it returns is then read through text_byte or text, which
 * serve whichever base was loaded last. The search relies on the entries standing in compare_keys
 * order; parse_index keeps the order of the file and does not sort.
 */
#include "textbase/text_base.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "base/file_bytes.h"

namespace affinity::textbase {
std::optional<int> index_header_count(std::string_view bytes) {
  if (bytes.size() < static_cast<std::size_t>(kIndexRecordSize)) return std::nullopt;
  return read_le16(bytes, kCountOffset);
}

// The size test comes first, so the mark and the fingerprint bytes are read only from a whole
// header record.
std::optional<std::uint64_t> index_fingerprint(std::string_view bytes) {
  if (bytes.size() < static_cast<std::size_t>(kIndexRecordSize) || bytes.substr(kMarkOffset, kMarkTag.size()) != kMarkTag) {
    return std::nullopt;
  }
  std::uint64_t fingerprint = 0;
  // The lowest byte is stored first, so the loop runs from the last byte down: stored bytes 01 02
  // followed by zeros give 0x0201.
  for (int i = kFingerprintBytes - 1; i >= 0; --i) {
    fingerprint = (fingerprint << 8) | static_cast<unsigned char>(bytes[kFingerprintOffset + static_cast<std::size_t>(i)]);
  }
  return fingerprint;
}

// Overwrites in place and checks no length, so the index must already hold its whole header
// record.
void mark_fingerprint(std::string& index, std::uint64_t fingerprint) {
  index.replace(kMarkOffset, kMarkTag.size(), kMarkTag);
  for (int i = 0; i < kFingerprintBytes; ++i) {
    index[kFingerprintOffset + static_cast<std::size_t>(i)] = static_cast<char>((fingerprint >> (8 * i)) & 0xFF);
  }
}

std::vector<IndexEntry> parse_index(std::string_view bytes) {
  std::vector<IndexEntry> entries;
  const auto header = index_header_count(bytes);
  // N counts the header record too, so N = 1 means no entries. Returning here also keeps the
  // subtraction below from wrapping, since the file holds at least one record.
  if (!header || *header <= 1) return entries;
  // Only the records that are there, however many the header promises.
  const std::size_t held = bytes.size() / kIndexRecordSize - 1;
  // With N = 10 and a file of 5 whole records this is min(9, 4) = 4 entries.
  const std::size_t count = std::min(static_cast<std::size_t>(*header - 1), held);
  entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = (i + 1) * kIndexRecordSize;
    IndexEntry entry;
    std::memcpy(entry.key.data(), bytes.data() + at + kKeyOffset, kKeyWidth);
    entry.first_record = read_le16(bytes, at + kFirstRecordOffset);
    entry.last_record = read_le16(bytes, at + kLastRecordOffset);
    entries.push_back(entry);
  }
  return entries;
}

// "HI" becomes "HI" and four spaces, so keys of different lengths compare over the same six bytes.
std::optional<std::array<char, 6>> padded_key(std::string_view key) {
  if (key.size() > static_cast<std::size_t>(kKeyWidth)) return std::nullopt;
  std::array<char, 6> padded;
  padded.fill(' ');
  std::memcpy(padded.data(), key.data(), key.size());
  return padded;
}

std::string key_text(const std::array<char, 6>& key) {
  std::string text(key.data(), key.size());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The padding takes part in the order: "A" sorts before "A1", as a space is below "1".
int compare_keys(const std::array<char, 6>& a, const std::array<char, 6>& b) {
  return std::memcmp(a.data(), b.data(), a.size());  // memcmp compares as unsigned char
}

bool read_base_files(const std::filesystem::path& dir, std::string_view stem, BaseFileBytes& out,
                     std::vector<std::string>& faults) {
  std::string path = (dir / stem).native();
  const std::size_t stem_end = path.size();
  // Each call replaces all that follows the stem in the shared path, so the second extension does
  // not pile up on the first.
  auto read = [&](const char* extension, std::size_t max_bytes, std::string& bytes, base::FileIdentity& read_as) {
    path.replace(stem_end, std::string::npos, extension);
    base::FileBytes file = base::read_regular_file(path, max_bytes);
    read_as = file.identity;
    if (!file.fault.empty()) {
      faults.push_back(path + ": " + file.fault);
    } else if (file.cut()) {
      faults.push_back(path + ": " + std::to_string(file.size) + " bytes, more than " + std::to_string(max_bytes));
    }
    bytes = std::move(file.bytes);
    // An overlong file adds a fault but still counts as had; its cut bytes are handed on.
    return file.fault.empty();
  };
  // Both reads run before the results are combined, so a missing index does not hide a fault of
  // the text file.
  const bool have_index = read(".INX", kMaxIndexBytes, out.index, out.index_read_as);
  const bool have_text = read(".NTX", kMaxTextBytes, out.text, out.text_read_as);
  return have_index && have_text;
}

struct TextBase::OpenFiles {
  BaseFileBytes read;    // the files as read from the folder
  std::string_view text; // the text file's bytes, wherever they are kept
  bool usable = false;   // both files there
};

TextBase::TextBase(std::filesystem::path folder) : folder_(std::move(folder)) {}

TextBase::TextBase(const TextBaseFiles& files) : given_files_(&files) {}

// Defined here, where OpenFiles is complete, as the unique_ptr needs that to delete it.
TextBase::~TextBase() { close(); }

void TextBase::close() {
  files_.reset();
  index_ = TextBaseIndex{};
}

void TextBase::load(const std::string& base_name) {
  // What the base loaded before held goes; its buffers are kept for this one.
  if (!files_) files_ = std::make_unique<OpenFiles>();
  OpenFiles& files = *files_;
  // The view may point into files.read, so it is cleared before those bytes are replaced.
  files.text = {};
  files.usable = false;
  // Set before anything can fail: a base that cannot be had becomes the current one, and further
  // lookups in it do not go back to the disk.
  index_.base_name = base_name;
  index_.entries.clear();
  const BaseFileBytes* bytes = nullptr;
  if (given_files_) {
    const auto it = given_files_->find(base_name);
    if (it == given_files_->end()) return;
    bytes = &it->second;
  } else {
    if (folder_.empty()) return;
    files.read = BaseFileBytes();
    std::vector<std::string> faults;  // a base whose files cannot be had holds no passages
    if (!read_base_files(folder_, base_name, files.read, faults)) return;
    bytes = &files.read;
  }
  ++index_loads_;
  if (bytes->entries.empty()) {
    index_.entries = parse_index(bytes->index);
  } else {
    index_.entries = bytes->entries;
  }
  // Only a view: the bytes stay in files.read or in the caller's map, which must not change them
  // while this base is current.
  files.text = bytes->text;
  files.usable = true;
}

std::optional<PassageRange> TextBase::find_passage(const std::string& base_name,
                                                   std::string_view key) {
  if (!files_ || base_name != index_.base_name) load(base_name);
  // A base whose files are missing or unreadable holds no passages.
  if (!files_->usable) return std::nullopt;
  // Checked after the load, so even a key that is too long switches the current base.
  const auto wanted = padded_key(key);
  if (!wanted) return std::nullopt;

  int low = 1;
  int high = static_cast<int>(index_.entries.size());
  // Each probe halves the range, so a search ends within 32 probes; one that
  // has not ended by then is a fault of this code, reported at once.
  constexpr int kMaxProbes = 32;
  for (int probe = 0; high >= low; ++probe) {
    if (probe == kMaxProbes) throw std::logic_error("index search of " + base_name + " did not end");
    // Positions count from 1: with 3 entries the first probe is (3 + 1) / 2 = 2, which is
    // entries[1].
    const int middle = (high + low) / 2;
    const IndexEntry& entry = index_.entries[static_cast<std::size_t>(middle - 1)];
    const int order = compare_keys(entry.key, *wanted);
    if (order == 0) return PassageRange{entry.first_record, entry.last_record};
    if (order > 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return std::nullopt;
}

std::optional<unsigned char> TextBase::text_byte(int record) {
  if (!files_ || !files_->usable) return std::nullopt;
  if (record < 1 || static_cast<std::size_t>(record) > files_->text.size()) return std::nullopt;
  return static_cast<unsigned char>(files_->text[static_cast<std::size_t>(record - 1)]);
}

std::string_view TextBase::text() const {
  if (!files_ || !files_->usable) return {};
  return files_->text;
}

}  // namespace affinity::textbase
