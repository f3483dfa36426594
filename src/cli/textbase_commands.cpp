#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "affinity/errors.h"
#include "affinity/textbase.h"
#include "cli/commands.h"
#include "cli/program_output.h"
#include "cli/usage.h"

namespace affinity::cli {

// The warnings on standard error, the summary on standard output.
// Then, as check gives them, each key the report can ask for that the new
// bases lack: a warning, or with `strict` a fault and status 1.
int textbase_build_command(const std::string& source_dir, const std::string& out_dir, bool strict) {
  const affinity::TextBaseBuild build = affinity::build_text_bases(source_dir, out_dir);
  for (const std::string& warning : build.warnings) print_error_line(warning);
  const affinity::TextBaseCheck check = affinity::check_text_bases(out_dir, strict);
  // A partial build (a source left out) is said above; only --strict fails it.
  if (strict)
    for (const std::string& fault : check.faults) print_error_line(fault);
  // The build has said what else check warns of (lines the screen cuts,
  // placeholders). Sources far from complete give the first keys and a count.
  constexpr std::size_t kKeysSaid = 10;
  const std::size_t lacking = strict ? 0 : check.lacking_keys.size();
  for (std::size_t i = 0; i < lacking && i < kKeysSaid; ++i) print_error_line(check.lacking_keys[i]);
  if (lacking > kKeysSaid)
    print_error_line(out_dir + ": warning: " + std::to_string(lacking - kKeysSaid) +
                     " more keys the report can look up are lacking ('affinity textbase check " + out_dir +
                     "' lists them)");
  write_standard_output(build.summary + "\n", true);
  return strict && !check.faults.empty() ? 1 : 0;
}

// What can be decoded on standard output; a damaged base's faults on
// standard error, one line each, and status 1, as check gives them.
int textbase_dump_command(const std::string& dir, const std::string& base) {
  const affinity::TextBaseDump dump = affinity::dump_text_base(dir, base);
  write_standard_output(dump.source);
  for (const std::string& fault : dump.faults) print_message(fault);
  return dump.faults.empty() ? 0 : 1;
}

// The report's bases and any other base of the folder; one line per fault,
// then the warnings.
int textbase_check_command(const std::string& dir, bool strict) {
  const affinity::TextBaseCheck check = affinity::check_text_bases(dir, strict);
  std::string lines;
  for (const std::string& fault : check.faults) lines += fault + "\n";
  for (const std::string& warning : check.warnings) lines += warning + "\n";
  write_standard_output(lines + check.summary + "\n", true);
  return check.faults.empty() ? 0 : 1;
}

// Every key the report can look up in each base (or in BASE), one line each.
int textbase_keys_command(const std::optional<std::string>& base_name) {
  write_standard_output(affinity::text_base_keys(base_name));
  return 0;
}

CommandRun define_textbase_build(CLI::App& command, const OptionsNamed& /*named*/) {
  struct Arguments {
    std::string source_dir, out_dir;
    bool strict = false;
  };
  auto arguments = std::make_shared<Arguments>();
  command.add_option("SRC_DIR", arguments->source_dir, "folder of <base>.txt sources")
      ->required()
      ->type_name("DIR")
      ->check(names_a_path("folder"));
  command.add_option("OUT_DIR", arguments->out_dir, "folder to write the text bases to")
      ->required()
      ->type_name("DIR")
      ->check(names_a_path("folder"));
  command.add_flag("--strict", arguments->strict,
                   "a key the report can look up that the new bases lack is a fault: status 1");
  return [arguments](const ProgramCall&) {
    return textbase_build_command(arguments->source_dir, arguments->out_dir, arguments->strict);
  };
}

CommandRun define_textbase_dump(CLI::App& command, const OptionsNamed& /*named*/) {
  struct Arguments {
    std::string dir, base;
  };
  auto arguments = std::make_shared<Arguments>();
  command.add_option("DIR", arguments->dir, "text base folder")
      ->required()
      ->type_name("DIR")
      ->check(names_a_path("folder"));
  command.add_option("BASE", arguments->base, "base stem, such as 2P4A")->required()->type_name("BASE");
  return [arguments](const ProgramCall&) { return textbase_dump_command(arguments->dir, arguments->base); };
}

CommandRun define_textbase_check(CLI::App& command, const OptionsNamed& /*named*/) {
  struct Arguments {
    std::string dir;
    bool strict = false;
  };
  auto arguments = std::make_shared<Arguments>();
  command.add_option("DIR", arguments->dir, "text base folder")
      ->required()
      ->type_name("DIR")
      ->check(names_a_path("folder"));
  command.add_flag("--strict", arguments->strict, "a key the report can look up that a base lacks is a fault");
  return [arguments](const ProgramCall&) { return textbase_check_command(arguments->dir, arguments->strict); };
}

CommandRun define_textbase_keys(CLI::App& command, const OptionsNamed& /*named*/) {
  auto base = std::make_shared<std::optional<std::string>>();
  command.add_option("BASE", *base, "only this base, such as 2P4A")->type_name("BASE");
  return [base](const ProgramCall&) { return textbase_keys_command(*base); };
}

}  // namespace affinity::cli
