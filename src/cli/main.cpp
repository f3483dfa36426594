#include <cstdio>
#include <exception>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

#include "affinity/errors.h"
#include "affinity/version.h"
#include "cli/commands.h"
#include "cli/program_output.h"
#include "cli/usage.h"

namespace affinity::cli {
namespace {

// Every command, in the order the help lists them; a group before its own.
const Command kCommands[] = {
    {"report", "run the report with the hand-off record in RECORD", define_report},
    {"profile", "print the profile of both persons as JSON", define_profile},
    {"explain", "why each chapter letter, and the keys each chapter looks up", define_explain},
    {"textbase", "build, dump, check text bases and list their keys", nullptr},
    {"textbase build", "compile sources into .INX/.NTX and WORDS.TXT", define_textbase_build},
    {"textbase dump", "write a base's passages in source form", define_textbase_dump},
    {"textbase check", "verify every text base of a folder", define_textbase_check},
    {"textbase keys", "every key the report can look up, per base, and when", define_textbase_keys},
};

int run_program(int argc, char** argv) {
  CLI::App app{"affinity: the compatibility report of two persons", "affinity"};
  app.set_version_flag("--version", std::string("affinity ") + affinity::version());
  app.require_subcommand(1);

  std::map<std::string_view, CLI::App*> groups;
  std::map<const CLI::App*, CommandRun> runs;
  for (const Command& command : kCommands) {
    const std::size_t blank = command.path.rfind(' ');
    CLI::App* parent = blank == std::string_view::npos ? &app : groups.at(command.path.substr(0, blank));
    const std::string name(blank == std::string_view::npos ? command.path : command.path.substr(blank + 1));
    CLI::App* sub = parent->add_subcommand(name, std::string(command.description));
    if (command.define) {
      runs[sub] = command.define(*sub);
    } else {
      sub->require_subcommand(1);
      groups[command.path] = sub;
    }
  }

  // A usage error is one line on standard error, as every other error.
  if (const std::optional<std::string> unknown = unknown_command(app, argc, argv)) {
    print_message(*unknown);
    return 2;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) {  // --help, --version
      std::ostringstream text;
      app.exit(e, text, text);
      try {
        write_standard_output(text.str());
      } catch (const std::exception& failure) {
        print_message(failure.what());
        return 1;
      }
      return 0;
    }
    print_message(usage_message(app, e));
    return 2;
  }

  try {
    for (const auto& [sub, run] : runs)
      if (sub->parsed()) return run(ProgramCall{argc, argv});
  } catch (const InputError& e) {
    print_message(e.what());
    return 2;
  } catch (const std::exception& e) {
    print_message(e.what());
    return 1;
  }
  return 2;
}

}  // namespace
}  // namespace affinity::cli

int main(int argc, char** argv) { return affinity::cli::run_program(argc, argv); }
