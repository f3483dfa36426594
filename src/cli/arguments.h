#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// What the program makes of its arguments and of the record's texts: the
// date an option gives, the numbers of the record, the text base it uses when
// none is named.
namespace affinity::cli {

// The date an option gives, MM-DD-YYYY, checked; without one the system
// clock's local date today. Throws affinity::InputError
// "<option>: expected a date MM-DD-YYYY, got \"...\"".
std::string date_text(const std::optional<std::string>& given, std::string_view option);

// The value of a number text of the record (page_length, top_margin): the
// leading decimal integer after any leading blanks, 0 when there is none;
// digits past what an int holds give the largest int.
int number_value(std::string_view text);

// The text base the program uses without --textbase: share/affinity/textbase
// of its install (the folder above its own), else the sample text base built
// beside it in the build folder. Nothing when neither is there.
std::optional<std::filesystem::path> own_textbase_dir();

// Where the install's text base would be, as a message names it.
std::filesystem::path install_textbase_dir();

// The help's default of --textbase: own_textbase_dir(), else where the
// install's would be. A command gives it to its option as a default function
// (worked out only when its help is shown, not in every run).
std::string textbase_default_text();

// --textbase as given, else own_textbase_dir(). Throws affinity::InputError
// naming the install's folder and --textbase when there is none.
std::filesystem::path textbase_dir_or_own(const std::string& given);

}  // namespace affinity::cli
