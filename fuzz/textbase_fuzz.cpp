// The text base reader and decoder on an arbitrary base. Input: two LE16
// lengths, then that many bytes of <base>.INX, that many of <base>.NTX, and
// the rest is WORDS.TXT. Every key of the index is looked up, every passage
// decoded line by line as the report reads it, and every stored raw line
// decoded again as paging back does; the folder check runs over it too.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "affinity/errors.h"
#include "textbase/check.h"
#include "textbase/decode.h"
#include "textbase/dictionary.h"
#include "textbase/text_base.h"

namespace affinity {

namespace {

constexpr const char* kStem = "2P2";

// One folder for the whole fuzzing process, removed at its end.
class Folder {
 public:
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "affinity-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void write(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
}

std::string_view take(std::string_view& input, std::size_t count) {
  const std::string_view part = input.substr(0, count);
  input.remove_prefix(part.size());
  return part;
}

std::size_t take_length(std::string_view& input) {
  const std::string_view two = take(input, 2);
  if (two.size() < 2) return 0;
  return static_cast<unsigned char>(two[0]) | (static_cast<std::size_t>(static_cast<unsigned char>(two[1])) << 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Folder folder;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t index_size = take_length(input);
  const std::size_t text_size = take_length(input);
  const std::string_view index_bytes = take(input, index_size);
  const std::string_view text_bytes = take(input, text_size);
  write(folder.path() / (std::string(kStem) + ".INX"), index_bytes);
  write(folder.path() / (std::string(kStem) + ".NTX"), text_bytes);

  textbase::Dictionary dictionary;
  try {
    dictionary = textbase::parse_dictionary(std::string(input), "WORDS.TXT");
  } catch (const InputError&) {
    // A dictionary too long for its room: the base is still read without one.
  }
  (void)textbase::check_base(folder.path(), kStem, &dictionary);
  (void)textbase::check_base(folder.path(), kStem, nullptr);

  const textbase::PlaceholderValues values = {"Ann", "Bob", "", "", "Bob", "Ann", "", ""};
  textbase::TextBase base(folder.path());
  for (const textbase::IndexEntry& entry : textbase::parse_index(index_bytes)) {
    const auto range = base.find_passage(kStem, textbase::key_text(entry.key));
    if (!range) continue;
    // The report's walk over a passage: one line after another, each starting
    // past the end of the one before.
    textbase::for_each_passage_line(base, *range, dictionary, [&](textbase::DecodedLine&& line) {
      const std::string again = textbase::decode_raw_line(line.coded, dictionary, values, 0);
      if (again != textbase::fill_placeholders(line.text, values, 0)) {
        std::fprintf(stderr, "line ending at byte record %d reads differently from its coded bytes\n",
                     line.end_record);
        std::abort();
      }
    });
  }
  base.close();
  return 0;
}

}  // namespace affinity
