#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "affinity/record.h"

namespace affinity::base {
struct FileIdentity;
}

namespace affinity::textbase {

// A dictionary has the room of the record's word_dictionary: at most
// kDictionarySize entries.
constexpr const char* kDictionaryFileName = "WORDS.TXT";
// WORDS.TXT is read no further than this, as the record is.
constexpr std::size_t kMaxDictionaryBytes = 16 << 20;

// A word dictionary: entry i, CP437 bytes, is what the codes for i decode to.
// Its entries are pieces of one buffer (the file's bytes as read, or the
// entries packed one after another), seen as string_views that hold while
// the dictionary lives unchanged (not past an assignment or a move).
class Dictionary {
 public:
  Dictionary();
  // `count` empty entries.
  explicit Dictionary(std::size_t count);
  // The entries, packed into one buffer.
  explicit Dictionary(std::span<const std::string> entries);
  Dictionary(std::initializer_list<std::string_view> entries);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // Entry i, i < size().
  std::string_view operator[](std::size_t i) const {
    return std::string_view(bytes_.data() + entries_[i].offset, entries_[i].length);
  }
  // Entry i; std::out_of_range past the last.
  std::string_view at(std::size_t i) const;

  // The same entries, whatever the buffer holds around them.
  friend bool operator==(const Dictionary& a, const Dictionary& b);

 private:
  friend Dictionary parse_dictionary(std::string bytes, const std::string& name);
  friend std::uint64_t dictionary_fingerprint(const Dictionary& dictionary);

  struct Entry {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
  };
  void add(std::string_view entry);
  // Worked out once the entries are in: every base of a folder checks its
  // index's mark against it.
  void take_fingerprint();

  std::string bytes_;
  std::vector<Entry> entries_;
  std::uint64_t fingerprint_ = 0;
};

// Reads a word dictionary: one entry per line, entry 0 first, CP437 bytes,
// lines ended by LF or CR LF. An entry is the whole line, blanks included.
// Throws InputError naming the file (and line) when it is missing, is
// not a regular file, cannot be read, or holds more than kDictionarySize entries or
// more than kMaxDictionaryBytes. The dictionary keeps the bytes as read;
// `read_as`, when given, takes the file they were read from.
Dictionary load_dictionary(const std::filesystem::path& path, base::FileIdentity* read_as = nullptr);

// The same from the file's bytes, which the dictionary keeps; `name` is used
// in the error.
Dictionary parse_dictionary(std::string bytes, const std::string& name);

// A 48-bit fingerprint of the entries (trailing empty entries left out, so a
// dictionary padded with empty entries has the fingerprint of its words): what
// a base's index header holds of the dictionary it was coded against.
inline std::uint64_t dictionary_fingerprint(const Dictionary& dictionary) { return dictionary.fingerprint_; }

// The file form of a dictionary: every entry followed by LF.
std::string dictionary_file(const Dictionary& dictionary);

}  // namespace affinity::textbase
