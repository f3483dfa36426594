#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "affinity/errors.h"
#include "affinity/profile.h"
#include "affinity/run_inputs.h"
#include "affinity/record.h"
#include "cli/commands.h"
#include "cli/program_output.h"
#include "cli/record_input.h"
#include "cli/usage.h"

namespace affinity::cli {
namespace {

struct ProfileArguments {
  std::string record_path;  // "-": standard input
  std::optional<std::string> today;  // MM-DD-YYYY
  bool strict_dates = false;         // a birth date not as the format has it is an input error
};

// `affinity profile RECORD [--today D]`: the profile of both persons and each
// chapter's letters, as JSON on standard output. The record file is only read.
int profile_command(const ProfileArguments& arguments) {
  const std::string today = affinity::run_date(arguments.today, "--today");
  const affinity::RecordDocument document = read_record(arguments.record_path, false);
  for (const std::string& line : birth_date_lines(document, today, arguments.strict_dates)) print_message(line);
  write_standard_output(
      affinity::profile_json(affinity::compute_profile(document.record(), today), affinity::JsonLayout::kReadable) +
      "\n");
  return 0;
}

}  // namespace

CommandRun define_profile(CLI::App& command, const OptionsNamed& /*named*/) {
  auto arguments = std::make_shared<ProfileArguments>();
  command.add_option("RECORD", arguments->record_path, "the hand-off record (JSON); '-': standard input")
      ->required()
      ->type_name("FILE")
      ->check(names_a_path("file"));
  command.add_option("--today", arguments->today, "the date ages are computed from, MM-DD-YYYY (default: today)")
      ->type_name("DATE");
  command.add_flag("--strict-dates", arguments->strict_dates,
                   "a birth date that is not MM-DD-YYYY, or gives an age below 0 or above 150, is an error (status 2), "
                   "not a warning");
  return [arguments](const ProgramCall&) { return profile_command(*arguments); };
}

}  // namespace affinity::cli
