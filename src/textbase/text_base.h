#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text bases: <base>.INX, an index of passage keys, and <base>.NTX, the
// dictionary-coded passage text.
namespace textbase {

struct IndexEntry {
  std::array<char, 6> key{};  // space padded
  int first_record = 0;       // first byte record of the passage in <base>.NTX, from 1
  int last_record = 0;        // byte record of the end-of-line byte of its last line
};

struct TextBaseIndex {
  std::string base_name;             // stem of the loaded base; empty before the first load
  std::vector<IndexEntry> entries;   // entry i (from 1) is entries[i - 1]
};

struct PassageRange {
  int first_record = 0;
  int last_record = 0;
};

// The current text base of a run: its index in memory and both files open,
// until another base is needed or close() is called.
class TextBase {
 public:
  explicit TextBase(std::filesystem::path folder);
  ~TextBase();
  TextBase(const TextBase&) = delete;
  TextBase& operator=(const TextBase&) = delete;

  // Loads the index of `base_name` when it is not the current base (exact,
  // case-sensitive), then looks the key up (space padded to 6; a longer key is
  // never found). Gives the passage's byte records, or nothing.
  std::optional<PassageRange> find_passage(const std::string& base_name, std::string_view key);

  // The byte at byte record `record` (from 1) of the current base's text file,
  // or nothing when the record is below 1 or past the end of the file.
  std::optional<unsigned char> text_byte(int record);

  // Closes both files of the current base; the next lookup loads again.
  void close();

  const TextBaseIndex& index() const { return index_; }
  const std::filesystem::path& folder() const { return folder_; }
  int index_loads() const { return index_loads_; }  // how often an index file was read

 private:
  struct OpenFiles;
  std::filesystem::path folder_;
  TextBaseIndex index_;
  OpenFiles* files_ = nullptr;
  int index_loads_ = 0;
};

}  // namespace textbase
