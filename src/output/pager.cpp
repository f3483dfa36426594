// Stand-in; the screen pager replaces it.
#include "output/pager.h"

#include "control/run.h"

namespace output {

void start_output(control::ReportRun&) {}
void write_at_cursor(control::ReportRun&, std::string_view) {}
void count_line(control::ReportRun&) {}
void page_prompt(control::ReportRun&) {}
void move_divider(control::ReportRun&, int, int) {}

}  // namespace output
