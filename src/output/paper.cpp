// Stand-in; the printed pages replace it.
#include "output/paper.h"

#include "control/run.h"

namespace output {

void count_printed_line(control::ReportRun&) {}
void end_printed_page(control::ReportRun&) {}
void paper_prompt(control::ReportRun&) {}
void check_stop_key(control::ReportRun&) {}
void print_at_column(control::ReportRun&, std::string_view, int) {}

}  // namespace output
