#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The text base the program uses when none is named.
namespace affinity::cli {

// The text base the program uses without --textbase: share/affinity/textbase
// of its install (the folder above its own, affinity::program_textbase_dir()),
// else the sample text base built beside it in the build folder. Nothing when
// neither is there.
std::optional<std::filesystem::path> own_textbase_dir();

// The help's default of --textbase: own_textbase_dir(), else where the
// install's would be. A command gives it to its option as a default function
// (worked out only when its help is shown, not in every run).
std::string textbase_default_text();

// --textbase as given, else own_textbase_dir(). Throws affinity::InputError
// naming the install's folder and --textbase when there is none.
std::filesystem::path textbase_dir_or_own(const std::string& given);

}  // namespace affinity::cli
