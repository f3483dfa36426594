#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "affinity/errors.h"
#include "affinity/explain.h"
#include "affinity/run_inputs.h"
#include "affinity/record.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/program_output.h"
#include "cli/record_input.h"
#include "cli/usage.h"
#include "printing/program_defaults.h"

namespace affinity::cli {
namespace {

struct ExplainArguments {
  std::string record_path;                  // "-": standard input
  std::optional<std::string> textbase_dir;  // none: the report's own, as report takes it
  std::optional<std::string> today;         // MM-DD-YYYY
  bool json = false;
  bool strict_dates = false;  // a birth date not as the format has it is an input error
};

// `affinity explain RECORD [--textbase DIR] [--today D] [--json]`: why each
// person got each chapter letter and which keys each chapter looks up, as
// text (80 columns) or JSON on standard output. The record file is only read.
int explain_command(const ExplainArguments& arguments) {
  affinity::RunInputs::Given given;
  given.today = affinity::run_date(arguments.today, "--today");
  if (arguments.textbase_dir) {
    std::error_code error;
    if (!std::filesystem::is_directory(*arguments.textbase_dir, error)) {
      throw affinity::InputError(*arguments.textbase_dir + ": not a folder");
    }
    given.textbase_dir = *arguments.textbase_dir;
  } else {
    given.textbase_dir = printing::own_textbase_dir().value_or(std::filesystem::path());  // none there: no lookups are checked
  }
  const affinity::RecordDocument document = read_record(arguments.record_path, false);
  affinity::RunInputs inputs(document, affinity::RunInputs::Use::kExplanation, std::move(given));
  const std::vector<std::string> date_warnings = birth_date_lines(document, inputs.today(), arguments.strict_dates);
  const affinity::Explanation explanation(inputs);
  for (const std::string& line : date_warnings) print_message(line);
  write_standard_output(arguments.json
                            ? affinity::explanation_json(explanation, affinity::JsonLayout::kReadable) + "\n"
                            : affinity::explanation_text(explanation),
                        !arguments.json);
  return 0;
}

}  // namespace

CommandRun define_explain(CLI::App& command, const OptionsNamed& /*named*/) {
  auto arguments = std::make_shared<ExplainArguments>();
  command.add_option("RECORD", arguments->record_path, "the hand-off record (JSON); '-': standard input")
      ->required()
      ->type_name("FILE")
      ->check(names_a_path("file"));
  command.add_option("--textbase", arguments->textbase_dir,
                     "folder of text bases: say whether each key is found and its lines")
      ->type_name("DIR")
      ->check(names_a_path("folder"))
      ->default_function(textbase_default_text);
  command.add_option("--today", arguments->today, "the date ages are computed from, MM-DD-YYYY (default: today)")
      ->type_name("DATE");
  command.add_flag("--strict-dates", arguments->strict_dates,
                   "a birth date that is not MM-DD-YYYY, or gives an age below 0 or above 150, is an error (status 2), "
                   "not a warning");
  command.add_flag("--json", arguments->json, "JSON instead of text (members in docs/explain.md)");
  return [arguments](const ProgramCall&) { return explain_command(*arguments); };
}

}  // namespace affinity::cli
