// Stand-in; passage output replaces it.
#include "textbase/passage.h"

#include "control/run.h"

namespace textbase {

void emit_passage(control::ReportRun&) {}

}  // namespace textbase
