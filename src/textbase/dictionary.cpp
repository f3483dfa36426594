/*
 * Turns entries, or the raw bytes of a word file, into a dictionary, and gives it comparison, a
 * fingerprint and a file form. An entry is an offset and a length into one buffer. Entries given
 * one by one are packed into that buffer; loading reads a file up to a bound and passes the bytes
 * to the parser, which notes where the lines lie and then keeps the bytes whole. Building ends
 * with the fingerprint, which needs the entries and the buffer both in place.
 */
#include "textbase/dictionary.h"

#include <algorithm>
#include <stdexcept>

#include "affinity/errors.h"
#include "base/file_bytes.h"

namespace affinity::textbase {

Dictionary::Dictionary() { take_fingerprint(); }

// These entries all have length 0, so the fingerprint leaves them out and equals that of an empty
// dictionary.
Dictionary::Dictionary(std::size_t count) : entries_(count) { take_fingerprint(); }

Dictionary::Dictionary(std::span<const std::string> entries) {
  std::size_t total = 0;
  for (const std::string& entry : entries) total += entry.size();
  bytes_.reserve(total);
  entries_.reserve(entries.size());
  for (const std::string& entry : entries) add(entry);
  take_fingerprint();
}

Dictionary::Dictionary(std::initializer_list<std::string_view> entries) {
  for (const std::string_view entry : entries) add(entry);
  take_fingerprint();
}

void Dictionary::add(std::string_view entry) {
  // Offsets are 32 bits: a dictionary is bounded far below that, by its file's
  // bound or by the record's.
  if (bytes_.size() + entry.size() > UINT32_MAX) throw std::length_error("word dictionary over 4 GiB");
  // The offset is the buffer's size before the append, so this must come first: "THE" then "DOG"
  // gives {0,3} and {3,3}.
  entries_.push_back({static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint32_t>(entry.size())});
  bytes_.append(entry);
}

std::string_view Dictionary::at(std::size_t i) const {
  if (i >= entries_.size()) {
    throw std::out_of_range("word dictionary entry " + std::to_string(i) + " of " + std::to_string(size()));
  }
  return (*this)[i];
}

// Size counts here, so a dictionary padded with empty entries differs from its unpadded form
// though their fingerprints agree.
bool operator==(const Dictionary& a, const Dictionary& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

Dictionary parse_dictionary(std::string bytes, const std::string& name) {
  if (bytes.size() > UINT32_MAX) {
    throw InputError(name + ": " + std::to_string(bytes.size()) + " bytes, more than " + std::to_string(UINT32_MAX));
  }
  Dictionary dictionary;
  std::vector<Dictionary::Entry>& entries = dictionary.entries_;
  const char* const text = bytes.data();
  const std::size_t size = bytes.size();
  // Every entry takes a byte at least: its LF, or the last line's own.
  entries.reserve(std::min(size, static_cast<std::size_t>(kDictionarySize)));
  // Every line, the last one too when it has no LF; its CR before the LF is
  // not part of it.
  const auto add_line = [&](std::size_t start, std::size_t end) {
    if (entries.size() == static_cast<std::size_t>(kDictionarySize)) {
      throw InputError(name + ": line " + std::to_string(entries.size() + 1) + ": more than " +
                       std::to_string(kDictionarySize) + " entries");
    }
    entries.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - start)});
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (text[i] != '\n') continue;
    // "A", CR, LF, "B" gives {0,1} here and {3,1} after the loop. The i > start test keeps an
    // empty first line from reading before the buffer.
    add_line(start, i > start && text[i - 1] == '\r' ? i - 1 : i);
    start = i + 1;
  }
  if (start < size) add_line(start, size);
  // Entries hold offsets, not pointers, so they stay right across the move; `text` may not, and is
  // no longer used.
  dictionary.bytes_ = std::move(bytes);
  dictionary.take_fingerprint();
  return dictionary;
}

Dictionary load_dictionary(const std::filesystem::path& path, base::FileIdentity* read_as) {
  base::FileBytes file = base::read_regular_file(path, kMaxDictionaryBytes);
  if (!file.fault.empty()) throw InputError(path.string() + ": " + file.fault);
  if (read_as) *read_as = file.identity;
  // Cut at the bound: the entries read say whether there are too many.
  const bool cut = file.cut();
  Dictionary dictionary = parse_dictionary(std::move(file.bytes), path.string());
  if (cut) {
    throw InputError(path.string() + ": " + std::to_string(file.size) + " bytes, more than " +
                     std::to_string(kMaxDictionaryBytes));
  }
  return dictionary;
}

void Dictionary::take_fingerprint() {
  std::size_t count = size();
  while (count > 0 && (*this)[count - 1].empty()) --count;
  // FNV-1a over every entry and its line end.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  const auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  };
  for (std::size_t i = 0; i < count; ++i) {
    for (const char c : (*this)[i]) mix(static_cast<unsigned char>(c));
    // The line end keeps "AB", "C" apart from "A", "BC".
    mix('\n');
  }
  // Folds the top 16 bits into the low 16 before keeping 48, so they still count.
  fingerprint_ = (hash ^ (hash >> 48)) & 0xFFFFFFFFFFFFULL;
}

std::string dictionary_file(const Dictionary& dictionary) {
  std::string out;
  for (std::size_t i = 0; i < dictionary.size(); ++i) {
    out += dictionary[i];
    out += '\n';
  }
  return out;
}

}  // namespace affinity::textbase
