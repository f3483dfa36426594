#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "textbase/decode.h"
#include "textbase/source_format.h"

// Compiles text base sources into the files the report reads.
namespace affinity::textbase {

struct BuiltBase {
  std::string stem;
  std::string index;  // <stem>.INX
  std::string text;   // <stem>.NTX
};

struct BuiltFolder {
  Dictionary dictionary;  // WORDS.TXT
  std::vector<BuiltBase> bases;
};

// Builds one dictionary for all sources and codes every line of every base.
// Each source's stem is its name without the ".txt". The dictionary holds the
// corpus's words in lower case (case codes raise them), the most frequent in
// the one-byte entries 32 to 95, the rest from 96 on, and frequent joining
// pieces such as ", and " in 8 to 31; entries 0 to 7 are empty. Every line is
// coded as compactly as it can be and is decoded again to check it. The
// result depends only on the bases' passages, not on their order. Throws
// InputError "file:line:column: ..." for a base over 32767 bytes or
// 215 passages, or a dictionary that would need more than 2138 entries.
struct NamedSource {
  std::string stem;
  SourceFile source;
};
BuiltFolder build_text_bases(const std::vector<NamedSource>& sources);

// Reads every <stem>.txt of `source_dir` (throws InputError when
// there is none or one cannot be read or parsed).
std::vector<NamedSource> read_sources(const std::filesystem::path& source_dir);

// A base of `out_dir` that `built` has no source for stays as it is, coded
// against the dictionary it was built with: throws InputError naming it when
// that is not the new dictionary (or cannot be told), so that a build never
// leaves a base its WORDS.TXT does not decode.
void refuse_stale_bases(const BuiltFolder& built, const std::filesystem::path& out_dir);

// Writes <stem>.INX, <stem>.NTX and WORDS.TXT into `out_dir`, creating it.
// Throws RunError when a file cannot be written.
void write_built(const BuiltFolder& built, const std::filesystem::path& out_dir);

}  // namespace affinity::textbase
