#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "affinity/errors.h"
#include "affinity/explain.h"
#include "affinity/profile.h"
#include "affinity/record.h"
#include "cli/commands.h"

namespace affinity::cli {

// `affinity explain RECORD [--textbase DIR] [--today D] [--json]`: why each
// person got each chapter letter and which keys each chapter looks up, as
// text (80 columns) or JSON on standard output. The record file is only read.
int explain_command(const ExplainOptions& options) {
  const std::string today = affinity::date_text(options.today, "--today");
  std::optional<std::filesystem::path> dir;
  if (options.textbase_dir) {
    std::error_code error;
    if (!std::filesystem::is_directory(*options.textbase_dir, error)) {
      throw affinity::InputError(*options.textbase_dir + ": not a folder");
    }
    dir = *options.textbase_dir;
  }
  const affinity::RecordDocument document = affinity::RecordDocument::read_file(options.record_path);
  write_standard_output(
      options.json ? readable_json(nlohmann::ordered_json::parse(affinity::explanation_json(document.record(), today, dir))) + "\n"
                   : affinity::explanation_text(document.record(), today, dir));
  return 0;
}

}  // namespace affinity::cli
