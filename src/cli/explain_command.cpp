#include <filesystem>
#include <optional>
#include <string>

#include "base/errors.h"
#include "chapters/explain_render.h"
#include "chapters/explanation.h"
#include "cli/commands.h"
#include "control/record_file.h"

namespace cli {

// `affinity explain RECORD [--textbase DIR] [--today D] [--json]`: why each
// person got each chapter letter and which keys each chapter looks up, as
// text (80 columns) or JSON on standard output. The record file is only read.
int explain_command(const ExplainOptions& options) {
  const std::string today = today_text(options.today);
  std::optional<std::filesystem::path> dir;
  if (options.textbase_dir) {
    std::error_code error;
    if (!std::filesystem::is_directory(*options.textbase_dir, error)) {
      throw base::InputError(*options.textbase_dir + ": not a folder");
    }
    dir = *options.textbase_dir;
  }
  const control::LoadedRecord loaded = control::read_record_file(options.record_path);
  const chapters::Explanation explanation = chapters::explain(loaded.record, today, dir);
  write_standard_output(options.json ? readable_json(chapters::explanation_json(explanation)) + "\n"
                                     : chapters::explanation_text(explanation));
  return 0;
}

}  // namespace cli
