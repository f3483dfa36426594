#pragma once

#include <filesystem>
#include <optional>
#include <string>

// What the programs (affinity and affinity-serve) take when a run names
// nothing else: the text base beside the program, the documents' creation
// time, and which language tags a document may name.
namespace affinity::printing {

// The text base a program uses without --textbase: share/affinity/textbase
// of its install (the folder above its own, affinity::program_textbase_dir()),
// else the sample text base built beside it in the build folder. Nothing when
// neither is there.
std::optional<std::filesystem::path> own_textbase_dir();

// --textbase as given, else own_textbase_dir(). Throws affinity::InputError
// naming the install's folder and --textbase when there is none.
std::filesystem::path textbase_dir_or_own(const std::string& given);

// SOURCE_DATE_EPOCH: the time a reproducible build gives its documents;
// nothing when it is not set. Throws affinity::InputError when it is not a
// number of seconds.
std::optional<long long> source_date_epoch();

// A language tag as a web page names its language: letters, then parts of
// letters and digits after hyphens, each of 1 to 8 ("en", "pt-BR", "zh-Hant").
bool language_tag(const std::string& text);

}  // namespace affinity::printing
