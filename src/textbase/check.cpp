#include "textbase/check.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "base/cp437.h"
#include "affinity/errors.h"
#include "base/file_bytes.h"
#include "textbase/format.h"
#include "textbase/dictionary.h"
#include "textbase/text_base.h"

namespace affinity::textbase {
namespace {

using std::to_string;

// `number` counts from 1, so callers pass their vector index plus one.
std::string entry_name(std::size_t number, const IndexEntry& entry) {
  return "entry " + to_string(number) + " \"" + base::cp437_to_utf8(key_text(entry.key)) + "\"";
}

// `name()` names the index file in a fault.
template <typename Name>
void check_index(const Name& name, std::string_view bytes, const std::vector<IndexEntry>& entries,
                 std::vector<std::string>& faults) {
  const auto header = index_header_count(bytes);
  if (!header) {
    faults.push_back(name() + ": shorter than its " + to_string(kIndexRecordSize) + "-byte header");
    return;
  }
  if (bytes.size() % kIndexRecordSize != 0) {
    faults.push_back(name() + ": " + to_string(bytes.size()) +
                     " bytes, not a whole number of " + to_string(kIndexRecordSize) + "-byte records");
  }
  const std::size_t held = bytes.size() / kIndexRecordSize - 1;
  if (*header - 1 != static_cast<int>(held)) {
    faults.push_back(name() + ": header gives N = " + to_string(*header) + " (" +
                     to_string(std::max(*header - 1, 0)) + " entries) but the file holds " +
                     to_string(held) + " entries");
  }
  if (entries.size() > static_cast<std::size_t>(kIndexRoom)) {
    faults.push_back(name() + ": " + to_string(entries.size()) + " entries, more than the index's room of " +
                     to_string(kIndexRoom));
  }
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const int order = compare_keys(entries[i - 1].key, entries[i].key);
    if (order == 0) {
      faults.push_back(name() + ": " + entry_name(i + 1, entries[i]) + ": key repeats entry " + to_string(i));
    } else if (order > 0) {
      faults.push_back(name() + ": " + entry_name(i + 1, entries[i]) + ": key sorts before entry " +
                       to_string(i) + " \"" + base::cp437_to_utf8(key_text(entries[i - 1].key)) +
                       "\"");
    }
  }
}

// What a byte of the text file is to the walks below.
enum ByteClass : unsigned char {
  kPlain,        // a character, a case code or a code whose entry is there
  kLineEnd,      // the end-of-line byte
  kPastEntries,  // a one-byte code for an entry past the dictionary's last
  kTwoByte,      // the first byte of a two-byte word code
};

// The codes of a text file as the walks below read them, set once for the
// dictionary.
struct Codes {
  std::array<ByteClass, 256> classes{};
  // Every one-byte code is inside the dictionary (it has 96 entries or more).
  bool one_byte_inside = true;
  // Of each byte as a two-byte code's second byte: 1 where some code with it
  // may lie past the dictionary's last entry (its row of 64 entries is not
  // wholly inside the dictionary), else 0.
  std::array<unsigned char, 256> row_past{};
  // The rows wholly inside the dictionary, from row 0: 0 to 64.
  unsigned whole_rows = 64;
};

Codes codes_for(const Dictionary* dictionary) {
  Codes codes;
  codes.classes.fill(kPlain);
  codes.classes[0] = kLineEnd;
  for (int code = kFirstTwoByteWord; code < 256; ++code)
    codes.classes[static_cast<std::size_t>(code)] = kTwoByte;
  if (!dictionary) return codes;
  const std::size_t size = dictionary->size();
  for (int code = kFirstPiece; code < kFirstCharacter; ++code) {
    if (static_cast<std::size_t>(code) >= size) codes.classes[static_cast<std::size_t>(code)] = kPastEntries;
  }
  for (int code = kFirstOneByteWord; code < kFirstTwoByteWord; ++code) {
    if (static_cast<std::size_t>(one_byte_entry(static_cast<unsigned char>(code))) >= size)
      codes.classes[static_cast<std::size_t>(code)] = kPastEntries;
  }
  codes.one_byte_inside = std::find(codes.classes.begin(), codes.classes.end(), kPastEntries) == codes.classes.end();
  for (int byte = 0; byte < 256; ++byte) {
    const int row_end = two_byte_entry(kFirstTwoByteWord + 63, static_cast<unsigned char>(byte));
    codes.row_past[static_cast<std::size_t>(byte)] = static_cast<std::size_t>(row_end) >= size ? 1 : 0;
  }
  codes.whole_rows = 0;
  while (codes.whole_rows < 64 && codes.row_past[codes.whole_rows] == 0) ++codes.whole_rows;
  return codes;
}

// Whether the passage of records `first` to `last` (both inside the file) reads
// without a fault: its codes inside the dictionary and its last code the
// end-of-line byte at `last`. One look at each code, the dictionary's bounds
// taken from `codes`; a passage it cannot clear is walked again by
// check_passage, which tells what is wrong.
//
// Eight bytes are looked at together where no two bytes in a row are 192 or
// more: then each such byte is a two-byte code's first byte and the byte
// after it the code's second, whose row is checked for all of them at once.
bool passage_clear(const unsigned char* bytes, int first, int last, const Codes& codes) {
  if (!codes.one_byte_inside) return false;
  const unsigned char* at = bytes + first;
  const unsigned char* const end = bytes + last;
  unsigned past = 0;
  auto one_code = [&] {
    if (*at >= kFirstTwoByteWord) {
      past |= codes.row_past[at[1]];  // at + 1 <= end: inside the file
      at += 2;
    } else {
      ++at;
    }
  };
  if constexpr (std::endian::native == std::endian::little) {
    static_assert(kFirstTwoByteWord == 0xC0);  // the bytes whose two top bits are set
    constexpr std::uint64_t kTopBits = 0x8080808080808080;
    constexpr std::uint64_t kRowBits = 0x3F3F3F3F3F3F3F3F;
    constexpr std::uint64_t kEachByte = 0x0101010101010101;
    // A second byte's row is past the whole rows when row + (128 - whole) reaches 128.
    const std::uint64_t row_bias = kEachByte * (128u - codes.whole_rows);
    std::uint64_t rows_past = 0;
    while (end - at > 8) {  // the eight bytes, and the second byte of a code that starts at the last
      std::uint64_t word;
      std::memcpy(&word, at, sizeof word);
      const std::uint64_t firsts = word & (word << 1) & kTopBits;
      if (firsts & (firsts << 8)) {
        one_code();
        continue;
      }
      rows_past |= (((word & kRowBits) + row_bias) & kTopBits) & (firsts << 8);
      if (firsts >> 63) {
        past |= codes.row_past[at[8]];
        at += 9;
      } else {
        at += 8;
      }
    }
    past |= rows_past != 0;
  }
  while (at < end) one_code();
  return at == end && *end == 0 && past == 0;
}

// Walks the lines of one passage as the decoder reads them. `where()` names
// the passage in a fault.
template <typename Where>
void check_passage(const Where& where, const IndexEntry& entry, std::string_view text,
                   const Dictionary* dictionary, const Codes& codes, std::vector<std::string>& faults) {
  const int size = static_cast<int>(text.size());
  const int first = entry.first_record;
  const int last = entry.last_record;
  if (first == last + 1 && first >= 1 && first <= size + 1) return;  // a passage without lines
  if (first < 1 || first > size) {
    faults.push_back(where() + "first byte record " + to_string(first) + " outside the file (" +
                     to_string(size) + " bytes)");
    return;
  }
  if (last < first) {
    faults.push_back(where() + "last byte record " + to_string(last) + " before its first " +
                     to_string(first));
    return;
  }
  if (last > size) {
    faults.push_back(where() + "last byte record " + to_string(last) + " outside the file (" +
                     to_string(size) + " bytes)");
    return;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) - 1;  // bytes[record]
  if (passage_clear(bytes, first, last, codes)) return;
  const auto& classes = codes.classes;
  const int entries = dictionary ? static_cast<int>(dictionary->size()) : 0;
  auto past_entries = [&](int record, int code_entry) {
    faults.push_back(where() + "byte record " + to_string(record) + ": code for dictionary entry " +
                     to_string(code_entry) +
                     (entries == 0 ? std::string(", but the dictionary is empty")
                                   : ", past the last entry " + to_string(entries - 1)));
  };
  int line_start = first;
  int record = first;
  while (record <= size) {
    const unsigned char code = bytes[record];
    switch (classes[code]) {
      case kPlain:
        break;
      case kLineEnd:
        if (record == last) return;
        if (record > last) {
          faults.push_back(where() + "last byte record " + to_string(last) +
                           " is not the end of a line (the line at " + to_string(line_start) +
                           " ends at " + to_string(record) + ")");
          return;
        }
        line_start = record + 1;
        break;
      case kPastEntries:
        past_entries(record, one_byte_entry(code));
        break;
      case kTwoByte: {
        if (record == size) {
          record = size + 1;
          continue;
        }
        ++record;
        const int code_entry = two_byte_entry(code, bytes[record]);
        if (dictionary && code_entry >= entries) past_entries(record - 1, code_entry);
        break;
      }
    }
    ++record;
  }
  faults.push_back(where() + "the line at byte record " + to_string(line_start) +
                   " has no end-of-line byte before the end of the file");
}

// Checks a base's files as read (`usable`: both could be had), adding to `faults`.
// `entries` are the index's, parsed; `codes` are set for `dictionary`. The
// files' paths are made only for a fault.
void check_base_files(const std::filesystem::path& dir, std::string_view stem, const BaseFileBytes& files,
                      const std::vector<IndexEntry>& entries, bool usable, const Dictionary* dictionary,
                      const Codes& codes, std::string_view dictionary_name, std::vector<std::string>& faults) {
  const auto index_path = [&] { return (dir / (std::string(stem) + ".INX")).string(); };
  if (!files.index.empty() || usable) check_index(index_path, files.index, entries, faults);
  // Coded against another dictionary, the passages would read as other words.
  const auto fingerprint = index_fingerprint(files.index);
  if (dictionary && !dictionary_name.empty() && fingerprint && *fingerprint != dictionary_fingerprint(*dictionary)) {
    faults.push_back(index_path() + ": coded against another word dictionary than " + std::string(dictionary_name) +
                     ": build the folder again from its sources");
  }
  if (!usable) return;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto where = [&] {
      return (dir / (std::string(stem) + ".NTX")).string() + ": " + entry_name(i + 1, entries[i]) + ": ";
    };
    check_passage(where, entries[i], files.text, dictionary, codes, faults);
  }
}

// check_base with the codes set for `dictionary`.
std::vector<std::string> check_base_with(const std::filesystem::path& dir, std::string_view stem,
                                         const Dictionary* dictionary, const Codes& codes, BaseFileBytes* keep,
                                         std::string_view dictionary_name) {
  std::vector<std::string> faults;
  BaseFileBytes read;
  BaseFileBytes& files = keep ? *keep : read;
  const bool usable = read_base_files(dir, stem, files, faults);
  files.entries = parse_index(files.index);
  check_base_files(dir, stem, files, files.entries, usable, dictionary, codes, dictionary_name, faults);
  return faults;
}

}  // namespace

std::vector<std::string> check_base(const std::filesystem::path& dir, std::string_view stem,
                                    const Dictionary* dictionary, BaseFileBytes* keep,
                                    std::string_view dictionary_name) {
  return check_base_with(dir, stem, dictionary, codes_for(dictionary), keep, dictionary_name);
}

std::vector<std::string> check_folder(const std::filesystem::path& dir, std::span<const std::string_view> stems,
                                      const Dictionary* dictionary, TextBaseFiles* keep,
                                      std::string_view given_name) {
  std::vector<std::string> faults;
  Dictionary loaded;
  std::string dictionary_name(given_name);
  if (!dictionary) {
    const std::filesystem::path words = dir / kDictionaryFileName;
    try {
      loaded = load_dictionary(words);
      dictionary = &loaded;
      dictionary_name = words.string();
    } catch (const InputError& error) {
      faults.push_back(error.what());
    }
  }
  const Codes codes = codes_for(dictionary);
  for (std::string_view stem : stems) {
    BaseFileBytes files;
    std::vector<std::string> base_faults =
        check_base_with(dir, stem, dictionary, codes, keep ? &files : nullptr, dictionary_name);
    faults.insert(faults.end(), base_faults.begin(), base_faults.end());
    if (keep) keep->insert_or_assign(std::string(stem), std::move(files));
  }
  return faults;
}

std::vector<std::string> check_held(const std::filesystem::path& dir, std::span<const std::string_view> stems,
                                    const TextBaseFiles& files, const Dictionary* dictionary,
                                    std::string_view given_name) {
  std::vector<std::string> faults;
  const Codes codes = codes_for(dictionary);
  for (std::string_view stem : stems) {
    const auto it = files.find(stem);
    if (it == files.end()) {
      faults.push_back((dir / (std::string(stem) + ".INX")).string() + ": not among the files read");
      continue;
    }
    const BaseFileBytes& held = it->second;
    check_base_files(dir, stem, held, held.entries.empty() ? parse_index(held.index) : held.entries, true, dictionary,
                     codes, given_name, faults);
  }
  return faults;
}

std::optional<std::string> marked_with_another(std::span<const std::string_view> stems, const TextBaseFiles& files,
                                               const Dictionary& dictionary) {
  for (std::string_view stem : stems) {
    const auto it = files.find(stem);
    if (it == files.end()) continue;
    const auto fingerprint = index_fingerprint(it->second.index);
    if (fingerprint && *fingerprint != dictionary_fingerprint(dictionary)) return std::string(stem);
  }
  return std::nullopt;
}

}  // namespace affinity::textbase
