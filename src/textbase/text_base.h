#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_bytes.h"
#include "textbase/format.h"

// Text bases: <base>.INX, an index of passage keys, and <base>.NTX, the
// dictionary-coded passage text.
namespace affinity::textbase {

struct IndexEntry {
  std::array<char, 6> key{};  // space padded
  int first_record = 0;       // first byte record of the passage in <base>.NTX, from 1
  int last_record = 0;        // byte record of the end-of-line byte of its last line
};
static_assert(sizeof(IndexEntry::key) == kKeyWidth);

struct TextBaseIndex {
  std::string base_name;             // stem of the loaded base; empty before the first load
  std::vector<IndexEntry> entries;   // entry i (from 1) is entries[i - 1]
};

// A base's two files as read once, by the check before anything is shown.
struct BaseFileBytes {
  std::string index;  // <base>.INX
  std::string text;   // <base>.NTX, at most its first kMaxTextBytes
  base::FileIdentity index_read_as;  // the files they were read from
  base::FileIdentity text_read_as;
  // The index's entries as the check parsed them (parse_index), so that a
  // run's base switch takes them instead of parsing the index again; empty
  // when not parsed (or none).
  std::vector<IndexEntry> entries;
};

// The bases of a folder, by stem.
using TextBaseFiles = std::map<std::string, BaseFileBytes, std::less<>>;

// Reads both files of the base `stem` of `dir`, each no further than its
// format can address, into `out`. Adds a fault for each file that cannot be
// had ("DIR/2P1.NTX: missing", "...: not a regular file", "...: cannot be
// read") and for a file longer than its format can address ("...: 40000
// bytes, more than 32767"). False when a file cannot be had.
bool read_base_files(const std::filesystem::path& dir, std::string_view stem, BaseFileBytes& out,
                     std::vector<std::string>& faults);

// The entries of an index file (its layout in format.h) that the header
// promises, as far as the file holds them (whole records only); N of 1 or
// less gives none.
std::vector<IndexEntry> parse_index(std::string_view bytes);

// The header's N, or nothing when the file is shorter than one record.
std::optional<int> index_header_count(std::string_view bytes);

// The word dictionary a base was coded against, as `build` marks it in the
// header's first 8 bytes: "WF" and a 48-bit fingerprint of the dictionary
// (dictionary_fingerprint). Nothing when the header holds no such mark: a
// base built before the mark was written, whose bytes 1-8 are not read.
std::optional<std::uint64_t> index_fingerprint(std::string_view bytes);

// Marks `index` (a whole index file, header first) as coded against the
// dictionary with `fingerprint`.
void mark_fingerprint(std::string& index, std::uint64_t fingerprint);

// The key as it stands in the index: padded with spaces to 6, or nothing when
// it is longer than 6 (such a key is never found).
std::optional<std::array<char, 6>> padded_key(std::string_view key);

// The key without its padding spaces.
std::string key_text(const std::array<char, 6>& key);

// Unsigned byte order of two padded keys: negative, 0 or positive.
int compare_keys(const std::array<char, 6>& a, const std::array<char, 6>& b);

struct PassageRange {
  int first_record = 0;
  int last_record = 0;
};

// The current text base of a run: its index in memory and both files open,
// until another base is needed or close() is called.
class TextBase {
 public:
  // Reads a base's files from `folder` each time the base is loaded.
  explicit TextBase(std::filesystem::path folder);
  // Takes each base's files from `files`, which the caller keeps for the run:
  // a base switch loads the index again from those bytes, nothing is read
  // from disk, and a base that `files` lacks holds no passages.
  explicit TextBase(const TextBaseFiles& files);
  ~TextBase();
  TextBase(const TextBase&) = delete;
  TextBase& operator=(const TextBase&) = delete;

  // Loads the index of `base_name` when it is not the current base (exact,
  // case-sensitive), then looks the key up (space padded to 6; a longer key is
  // never found). Gives the passage's byte records, or nothing. A base whose
  // index or text file is missing or unreadable holds no passages, and so does
  // every base of a text base without a folder (an empty path).
  std::optional<PassageRange> find_passage(const std::string& base_name, std::string_view key);

  // The byte at byte record `record` (from 1) of the current base's text file,
  // or nothing when the record is below 1 or past the end of the file (or no
  // base is loaded).
  std::optional<unsigned char> text_byte(int record);

  // Every byte of the current base's text file (byte record r is text()[r - 1]),
  // empty when no base is loaded or its files are missing or unreadable.
  std::string_view text() const;

  // Closes both files of the current base; the next lookup loads again.
  void close();

  const TextBaseIndex& index() const { return index_; }
  const std::filesystem::path& folder() const { return folder_; }
  int index_loads() const { return index_loads_; }  // how often an index was loaded

 private:
  struct OpenFiles;
  void load(const std::string& base_name);

  std::filesystem::path folder_;
  const TextBaseFiles* given_files_ = nullptr;
  TextBaseIndex index_;
  std::unique_ptr<OpenFiles> files_;  // both files of the current base, while it is loaded
  int index_loads_ = 0;
};

}  // namespace affinity::textbase
