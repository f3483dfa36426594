#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

// The commands of the affinity program, each on the module's public API
// (include/affinity). A command's file holds its arguments, its options and
// its function; main() walks the table of them. A command returns the exit
// status; bad input is thrown as affinity::InputError (status 2), other
// failures as affinity::RunError (status 1), and main prints the one line.
namespace affinity::cli {

// What the program was called with, for a command that hands the whole run
// to another program.
struct ProgramCall {
  int argc = 0;
  char** argv = nullptr;
};

// Runs a command with the values the parse gave its options.
using CommandRun = std::function<int(const ProgramCall& call)>;

// Adds a command's arguments and options to `command`, bound to values that
// the function it gives back runs with.
using DefineCommand = CommandRun (*)(CLI::App& command);

struct Command {
  std::string_view path;         // "report"; a word before it names its group: "textbase build"
  std::string_view description;  // the line of the help that lists it
  DefineCommand define;          // nothing for a group ("textbase")
};

CommandRun define_report(CLI::App& command);
CommandRun define_profile(CLI::App& command);
CommandRun define_explain(CLI::App& command);
CommandRun define_textbase_build(CLI::App& command);
CommandRun define_textbase_dump(CLI::App& command);
CommandRun define_textbase_check(CLI::App& command);
CommandRun define_textbase_keys(CLI::App& command);

// The text base commands themselves, with their arguments.
int textbase_build_command(const std::string& source_dir, const std::string& out_dir, bool strict = false);
int textbase_dump_command(const std::string& dir, const std::string& base);
int textbase_check_command(const std::string& dir, bool strict = false);
int textbase_keys_command(const std::optional<std::string>& base);

}  // namespace affinity::cli
