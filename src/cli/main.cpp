#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "affinity/errors.h"
#include "affinity/version.h"
#include "cli/commands.h"
#include "cli/program_output.h"
#include "cli/usage.h"
#include "printing/printing.h"

namespace affinity::cli {
namespace {

// `affinity serve ARGS`: the report service, a program of its own that reads
// its own options. run_program hands a call that names it over to it before
// anything is parsed here; the command stands in the table so that the help
// and the usage errors name it with the others.
CommandRun define_serve(CLI::App& command, const OptionsNamed&) {
  command.prefix_command();
  return [](const ProgramCall& call) -> int { printing::hand_over_serving(call.argc, call.argv); };
}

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
    {"serve", "answer reports over HTTP, the report service (affinity-serve)", define_serve},
};

// The command the words of a call name: a command of the program, and when
// that is a group, one of the group's ("textbase build"); the group alone when
// none of its commands is named, "" when no word names a command. Words that
// name none are passed over, as CLI11 passes them over to find a command
// (options, and words that it will refuse). Nothing after "--", where CLI11
// takes the words in ways of its own.
std::optional<std::string> named_command(int argc, char** argv) {
  std::string named;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--") return std::nullopt;
    for (const Command& command : kCommands) {
      if (command.path == (named.empty() ? std::string(word) : named + " " + std::string(word))) {
        named = command.path;
        break;
      }
    }
  }
  return named;
}

// Adds the commands to `app`: in full the one `named` names, the group it is
// in and, where it names no command of a level, each command of that level
// by its name and description alone (as the help and the usage errors there
// list them). The parse enters no command that a word does not name, and
// after the one named no other (a group takes one command, the program one),
// so the commands left out change nothing it does. Without `named`, every
// command in full. A command in full defines the options `options` holds.
// Gives what each command in full runs.
std::map<const CLI::App*, CommandRun> add_commands(CLI::App& app, const std::optional<std::string>& named,
                                                   const OptionsNamed& options) {
  std::map<std::string_view, CLI::App*> groups{{"", &app}};
  std::map<const CLI::App*, CommandRun> runs;
  for (const Command& command : kCommands) {
    const std::size_t blank = command.path.rfind(' ');
    const std::string_view group = command.path.substr(0, blank == std::string_view::npos ? 0 : blank);
    const auto parent = groups.find(group);
    if (parent == groups.end()) continue;  // a group listed by its name alone
    const std::string name(command.path.substr(blank == std::string_view::npos ? 0 : blank + 1));
    const auto within = [](std::string_view path, std::string_view level) {
      return path.size() > level.size() && path.starts_with(level) && (level.empty() || path[level.size()] == ' ');
    };
    const bool in_full = !named || *named == command.path || within(*named, command.path);
    if (!in_full && within(*named, group)) continue;  // another command of the level the call names one of
    CLI::App* sub = parent->second->add_subcommand(name, std::string(command.description));
    if (!in_full) continue;
    if (command.define) {
      runs[sub] = command.define(*sub, options);
    } else {
      sub->require_subcommand(1);
      groups[command.path] = sub;
    }
  }
  return runs;
}

// The program's command line for a call: the commands it names
// (add_commands) with the options `options` holds.
struct CommandLine {
  CommandLine(int argc, char** argv, const OptionsNamed& options) {
    app.set_version_flag("--version", std::string("affinity ") + affinity::version());
    app.require_subcommand(1);
    runs = add_commands(app, named_command(argc, argv), options);
  }
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  CLI::App app{"affinity: the compatibility report of two persons", "affinity"};
  std::map<const CLI::App*, CommandRun> runs;
};

// The defaults the help of the commands called shows that take looking up
// (the text base beside the program), worked out for the help alone.
void capture_help_defaults(const CLI::App& app) {
  for (CLI::App* sub : app.get_subcommands()) {
    if (CLI::Option* textbase = sub->get_option_no_throw("--textbase")) textbase->capture_default_str();
    capture_help_defaults(*sub);
  }
}

// The call with the word that names the report service first after the
// program's name: "affinity --help serve" as "affinity serve --help".
std::vector<char*> serving_call(int argc, char** argv) {
  std::vector<char*> call(argv, argv + argc);
  const auto serve = std::find_if(call.begin() + 1, call.end(), [](const char* word) {
    return std::string_view(word) == "serve";
  });
  std::rotate(call.begin() + 1, serve, serve + 1);
  call.push_back(nullptr);
  return call;
}

int run_program(int argc, char** argv) {
  // The report service is a program of its own, run in this one's place,
  // with the words of the call but the one that names it.
  if (named_command(argc, argv) == "serve") {
    try {
      std::vector<char*> call = serving_call(argc, argv);
      printing::hand_over_serving(argc, call.data());
    } catch (const InputError& e) {
      print_message(e.what());
      return 2;
    }
  }
  // A file size limit (ulimit -f) makes the write that passes it fail with
  // EFBIG, told as any write error ("File too large") by the command that
  // wrote, which cuts its printout or removes its temporary file, instead of
  // ending the program there.
  std::signal(SIGXFSZ, SIG_IGN);
  // A usage error is one line on standard error, as every other error.
  if (const std::optional<std::string> unknown = unknown_command(kCommands, argc, argv)) {
    print_message(*unknown);
    return 2;
  }
  // First with the options the call names; a call that this does not parse
  // is parsed again with every option, for the messages of the whole command.
  std::optional<CommandLine> line;
  if (const OptionsNamed named(argc, argv); !named.every()) {
    line.emplace(argc, argv, named);
    try {
      line->app.parse(argc, argv);
    } catch (const CLI::ParseError&) {
      line.reset();
    }
  }
  if (!line) {
    line.emplace(argc, argv, OptionsNamed());
    CLI::App& app = line->app;
    try {
      app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
      if (e.get_exit_code() == 0) {  // --help, --version
        std::ostringstream text;
        capture_help_defaults(app);
        app.exit(e, text, text);
        try {
          write_standard_output(text.str());
        } catch (const std::exception& failure) {
          print_message(failure.what());
          return 1;
        }
        return 0;
      }
      print_message(usage_message(app, e, argc, argv));
      return 2;
    }
  }

  try {
    for (const auto& [sub, run] : line->runs)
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
