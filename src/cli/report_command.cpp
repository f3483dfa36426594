#include "cli/commands.h"
#include "control/errors.h"

namespace cli {

int report_command(const ReportOptions&) { throw control::RunError("report: not built yet"); }

}  // namespace cli
