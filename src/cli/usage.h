#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands.h"

// What the command line tells a user beyond CLI11's own: the end of
// `affinity report --help`, an unknown command or option named with the
// nearest one, and the command whose help a usage error points to.
namespace affinity::cli {

// The keys on the screen, the key-script tokens and the exit statuses.
extern const char* const kReportHelpFooter;

// "unknown command 'reprot' (the nearest is 'report'; see 'affinity --help')"
// when a word where a command belongs (also after "textbase") names none of
// `commands`; nothing otherwise, CLI11 then reports the rest.
std::optional<std::string> unknown_command(std::span<const Command> commands, int argc, char** argv);

// The check of an option that names a file or a folder (`what`): an empty
// value names none, a usage error such as "--out: an empty value names no
// file". It adds nothing to the option's help.
CLI::Validator names_a_path(const std::string& what);

// Of `names`, the one nearest to `word` (fewest single-character edits, a
// swap of two neighbours counting one); the first of equals.
std::string nearest_name(std::string_view word, const std::vector<std::string>& names);

// The line for a usage error that the parse found, such as "--printer-line-end:
// x not in {crlf,lf} (see 'affinity report --help')", naming the command whose
// help tells more; a missing command names those there are, and an option
// that is a slip of a letter or two from one the command takes is named with
// it: "unknown option --print; did you mean --printer? (see 'affinity report --help')".
// `argv` tells the words before "--", the only ones that may be options.
std::string usage_message(const CLI::App& app, const CLI::ParseError& error, int argc, char** argv);

}  // namespace affinity::cli
