#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text base tools: a folder of compressed text bases (<base>.INX and
// <base>.NTX, with the word dictionary WORDS.TXT) is built from sources
// (<base>.txt, docs/textbase-format.md), dumped back to source form, checked,
// and held against the keys the report can look up.
namespace affinity {

// Builds every <base>.txt of `source_dir` into `out_dir`, which is replaced as
// a whole (nothing changes there when the build fails). Gives the warnings,
// one line each naming the source line and column: a passage line the screen
// cuts at column 79, a placeholder that filling leaves as written. Throws
// InputError naming the source file, line and column.
std::vector<std::string> build_text_bases(const std::filesystem::path& source_dir,
                                          const std::filesystem::path& out_dir);

// The passages of base `stem` (such as "2P4A") of `dir`, in source form.
// Throws InputError.
std::string dump_text_base(const std::filesystem::path& dir, std::string_view stem);

struct TextBaseCheck {
  // One line each, naming the file, the entry and its key; none for a sound folder.
  std::vector<std::string> faults;
  // Keys the report can ask for that a base lacks (faults when strict),
  // passages under keys it never looks up, lines the screen cuts or whose
  // placeholders stay as written.
  std::vector<std::string> warnings;
};

// Checks the report's seven bases of `dir`, its WORDS.TXT and any other base
// there. Throws InputError when `dir` is not a folder.
TextBaseCheck check_text_bases(const std::filesystem::path& dir, bool strict = false);

// Every key the report can look up in each of its bases (or only in `base`),
// as text: "# BASE: N keys", then "KEY: when it is asked for" per key, UTF-8.
// Throws InputError for a base the report does not read.
std::string text_base_keys(const std::optional<std::string>& base = std::nullopt);

}  // namespace affinity
