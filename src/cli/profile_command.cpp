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
#include "cli/usage.h"

namespace affinity::cli {
namespace {

struct ProfileArguments {
  std::string record_path;
  std::optional<std::string> today;  // MM-DD-YYYY
};

// `affinity profile RECORD [--today D]`: the profile of both persons and each
// chapter's letters, as JSON on standard output. The record file is only read.
int profile_command(const ProfileArguments& arguments) {
  const std::string today = affinity::run_date(arguments.today, "--today");
  const affinity::RecordDocument document = affinity::RecordDocument::read_file(arguments.record_path);
  write_standard_output(
      affinity::profile_json(affinity::compute_profile(document.record(), today), affinity::JsonLayout::kReadable) +
      "\n");
  return 0;
}

}  // namespace

CommandRun define_profile(CLI::App& command) {
  auto arguments = std::make_shared<ProfileArguments>();
  command.add_option("RECORD", arguments->record_path, "the hand-off record (JSON)")
      ->required()
      ->type_name("FILE")
      ->check(names_a_path("file"));
  command.add_option("--today", arguments->today, "the date ages are computed from, MM-DD-YYYY (default: today)")
      ->type_name("DATE");
  return [arguments](const ProgramCall&) { return profile_command(*arguments); };
}

}  // namespace affinity::cli
