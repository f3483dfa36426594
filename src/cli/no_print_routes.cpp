#include "cli/printing.h"

// The affinity program itself: no PDF or CUPS route, so that cairo,
// fontconfig and libcups are not loaded by runs that do not print to them.
namespace cli {

OpenPrintRoute print_routes() { return nullptr; }

}  // namespace cli
