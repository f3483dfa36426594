#include "cli/usage.h"

#include <algorithm>

namespace affinity::cli {

const char* const kReportHelpFooter = R"(
Keys on the screen:
  PgDn or Enter   the next page          PgUp or Esc   the previous page
  End or E        end the report         (at the last page PgDn and Enter only ring)
  While printing: Esc opens the stop prompt; Enter goes on, End ends the report.

Key script (--keys): tokens separated by blanks or commas, each one keystroke:
  PGUP PGDN END HOME UP DOWN LEFT RIGHT INS DEL CTRL-END ENTER ESC F1 ... F10,
  F11, F12 and ALT-X (keys without a code), or one printable character (e, E, x).
  KEY@N is pressed while printing: the N-th stop-key poll, or a later one, sees it.

Exit status:
  0    the report ran (completed or abandoned: the record's "abandoned" says which)
  1    any other failure
  2    a usage or input error (one line on standard error; RECORD is left untouched)
  3    a headless key script ran out while the report waited for a key
  128+N  signal N ended the run (the terminal is restored, RECORD left untouched))";

namespace {

std::vector<std::string> subcommand_names(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* sub : app.get_subcommands({})) names.push_back(sub->get_name());
  return names;
}

// The names of the commands in `group` ("" for the program's own, "textbase"),
// in the order of `commands`.
std::vector<std::string> command_names(std::span<const Command> commands, std::string_view group) {
  std::vector<std::string> names;
  for (const Command& command : commands) {
    const std::string_view path = command.path;
    const std::size_t blank = path.rfind(' ');
    if (path.substr(0, blank == std::string_view::npos ? 0 : blank) == group)
      names.emplace_back(path.substr(blank == std::string_view::npos ? 0 : blank + 1));
  }
  return names;
}

// Optimal string alignment distance.
std::size_t edits(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// A slip of a letter or two from `near`, rather than a word of its own.
bool near_enough(std::string_view word, std::string_view near) { return edits(word, near) * 3 <= near.size(); }

// "unknown option --print; did you mean --printer?" for the first word the
// parse left over that reads as an option and is a slip from one that
// `level` or a command above it takes; nothing for any other.
std::optional<std::string> unknown_option(const CLI::App& app, const CLI::App& level, int argc, char** argv) {
  // The words before "--": after it every word is an argument.
  std::vector<std::string_view> before_end;
  for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) before_end.emplace_back(argv[i]);
  std::vector<std::string> names;
  for (const CLI::App* at = &level; at != nullptr; at = at->get_parent()) {
    for (const CLI::Option* option : at->get_options()) {
      for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
      for (const std::string& name : option->get_snames()) names.push_back("-" + name);
    }
  }
  for (const std::string& word : app.remaining(true)) {
    if (word.size() < 2 || word[0] != '-' ||
        std::find(before_end.begin(), before_end.end(), word) == before_end.end())
      continue;
    const std::string given = word.substr(0, word.find('='));
    const std::string near = nearest_name(given, names);
    if (near.empty() || near == given || !near_enough(given, near)) return std::nullopt;
    return "unknown option " + given + "; did you mean " + near + "?";
  }
  return std::nullopt;
}

}  // namespace

std::string nearest_name(std::string_view word, const std::vector<std::string>& names) {
  std::string best;
  std::size_t best_edits = 0;
  for (const std::string& name : names) {
    const std::size_t e = edits(word, name);
    if (best.empty() || e < best_edits) {
      best = name;
      best_edits = e;
    }
  }
  return best;
}

std::optional<std::string> unknown_command(std::span<const Command> commands, int argc, char** argv) {
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word.empty() || word[0] == '-') return std::nullopt;  // an option: CLI11 judges it
    const std::vector<std::string> names = command_names(commands, path.empty() ? path : path.substr(1));
    if (names.empty()) return std::nullopt;
    if (std::find(names.begin(), names.end(), word) == names.end()) {
      const std::string near = nearest_name(word, names);
      std::string listed;
      for (const std::string& name : names) listed += (listed.empty() ? "" : ", ") + name;
      // A slip of a letter or two names its command; a word farther off, the list.
      return "unknown command '" + word + "' (" +
             (near_enough(word, near) ? "the nearest is '" + near + "'" : "the commands are " + listed) +
             "; see 'affinity" + path + " --help')";
    }
    path += " " + word;
  }
  return std::nullopt;
}

CLI::Validator names_a_path(const std::string& what) {
  return CLI::Validator(
      [what](std::string& value) { return value.empty() ? "an empty value names no " + what : std::string(); }, "");
}

std::string usage_message(const CLI::App& app, const CLI::ParseError& error, int argc, char** argv) {
  // The deepest command the parse has met.
  std::string path;
  const CLI::App* level = &app;
  for (;;) {
    const CLI::App* next = nullptr;
    for (const CLI::App* sub : level->get_subcommands({}))
      if (sub->parsed()) next = sub;
    if (!next) break;
    path += " " + next->get_name();
    level = next;
  }
  // An option mistyped: its nearest name, as a command mistyped is told its own.
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr || std::string_view(error.what()) == "A subcommand is required") {
    if (const std::optional<std::string> unknown = unknown_option(app, *level, argc, argv))
      return *unknown + " (see 'affinity" + path + " --help')";
  }
  std::string what = error.what();
  // "--today: At Most 1 required but received 2": an option given twice.
  if (const std::size_t at = what.find(": At Most 1 required but received "); at != std::string::npos) {
    what = what.substr(0, at) + " is given " + what.substr(at + 34) + " times; give it once";
  }
  if (what == "A subcommand is required") {
    // The command that lacks one of its own: the first whose parse took
    // none. After "--" the parse may go into a command without taking it as
    // its command ("affinity -- report"): the program's own then lack one.
    path.clear();
    level = &app;
    while (!level->get_subcommands().empty()) {
      level = level->get_subcommands().front();
      path += " " + level->get_name();
    }
    what = "a command is needed:";
    const std::vector<std::string> names = subcommand_names(*level);
    for (std::size_t i = 0; i < names.size(); ++i) what += (i ? ", " : " ") + names[i];
  }
  return what + " (see 'affinity" + path + " --help')";
}

}  // namespace affinity::cli
