#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Of a command's options, those a call names, or every one. CLI11 builds
// each option it is given at run time (its names split and checked, and
// matched against every option before it), and most calls name a few, so a
// command may define only those, and main() parses the call with them
// first. An option that no word of the call names never takes part in a
// parse that succeeds; a parse that fails, and a call for the help or the
// version, are made with every option, so that the help and the messages
// are those of the whole command. An option a command leaves out by a slip
// costs the second parse, never a different outcome.
class OptionsNamed {
 public:
  // Every option.
  OptionsNamed() = default;
  // Those the words of the call name: a word that is the option's name, or
  // its name, "=" and a value. Every option when a word asks for the help
  // or the version, or is a short option. It looks at the words themselves,
  // which outlive it as a program's arguments do.
  OptionsNamed(int argc, char** argv);

  bool operator()(std::string_view option) const;
  bool every() const { return every_; }

 private:
  bool every_ = true;
  std::vector<std::string_view> words_;
};

// Adds a command's arguments and options to `command` (of its options, those
// `named`), bound to values that the function it gives back runs with.
using DefineCommand = CommandRun (*)(CLI::App& command, const OptionsNamed& named);

struct Command {
  std::string_view path;         // "report"; a word before it names its group: "textbase build"
  std::string_view description;  // the line of the help that lists it
  DefineCommand define;          // nothing for a group ("textbase")
};

CommandRun define_report(CLI::App& command, const OptionsNamed& named);
CommandRun define_profile(CLI::App& command, const OptionsNamed& named);
CommandRun define_explain(CLI::App& command, const OptionsNamed& named);
CommandRun define_textbase_build(CLI::App& command, const OptionsNamed& named);
CommandRun define_textbase_dump(CLI::App& command, const OptionsNamed& named);
CommandRun define_textbase_check(CLI::App& command, const OptionsNamed& named);
CommandRun define_textbase_keys(CLI::App& command, const OptionsNamed& named);

// The text base commands themselves, with their arguments.
int textbase_build_command(const std::string& source_dir, const std::string& out_dir, bool strict = false);
int textbase_dump_command(const std::string& dir, const std::string& base);
int textbase_check_command(const std::string& dir, bool strict = false);
int textbase_keys_command(const std::optional<std::string>& base);

}  // namespace affinity::cli
