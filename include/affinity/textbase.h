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

struct TextBaseBuild {
  // One line each: a source that is no base of the report (2P4.txt for
  // 2P4A.txt), a base of the report without a source, and, naming the source
  // line and column, a passage line the screen cuts at column 79 or a
  // placeholder that filling leaves as written.
  std::vector<std::string> warnings;
  std::string summary;  // "7 bases, 499 passages, 1,231 dictionary entries"
};

// Builds every <base>.txt of `source_dir` into `out_dir`, which is replaced as
// a whole (nothing changes there when the build fails). Throws InputError
// naming the source file, line and column.
TextBaseBuild build_text_bases(const std::filesystem::path& source_dir, const std::filesystem::path& out_dir);

struct TextBaseDump {
  std::string source;               // every passage that can be decoded, in source form
  std::vector<std::string> faults;  // of the base, one line each as check gives them; none when sound
};

// The passages of base `stem` (such as "2P4A") of `dir`, in source form, and
// what is wrong with the base. Throws InputError when a file is missing or
// unreadable.
TextBaseDump dump_text_base(const std::filesystem::path& dir, std::string_view stem);

struct TextBaseCheck {
  // One line each, naming the file, the entry and its key; none for a sound folder.
  std::vector<std::string> faults;
  // Keys the report can ask for that a base lacks (faults when strict),
  // passages under keys it never looks up, lines the screen cuts or whose
  // placeholders stay as written.
  std::vector<std::string> warnings;
  // Of those, the lines naming a key the report can ask for that a base
  // lacks, as they stand among the faults or the warnings.
  std::vector<std::string> lacking_keys;
  std::string summary;  // "7 bases, 499 passages, 1,231 dictionary entries", then ", 3 faults" if any
};

// Checks the report's seven bases of `dir`, its WORDS.TXT and any other base
// there. Throws InputError when `dir` is not a folder.
TextBaseCheck check_text_bases(const std::filesystem::path& dir, bool strict = false);

// Every key the report can look up in each of its bases (or only in `base`),
// as text: "# BASE: N keys", then "KEY: when it is asked for" per key, UTF-8.
// Throws InputError for a base the report does not read.
std::string text_base_keys(const std::optional<std::string>& base = std::nullopt);

}  // namespace affinity
