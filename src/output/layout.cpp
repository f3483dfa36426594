// Stand-in; the layout lines replace it.
#include "output/layout.h"

#include "control/run.h"

namespace output {

// Each body here is empty: a call returns at once, writes no line and leaves the run unchanged.
// The parameters have no names because nothing reads them, so any count, margin or title has the
// same result.
void begin_highlight(control::ReportRun&) {}
void end_highlight(control::ReportRun&) {}
void print_text_line(control::ReportRun&, std::string_view, int) {}
void blank_lines(control::ReportRun&, int) {}
void star_lines(control::ReportRun&, int) {}
void titled_block(control::ReportRun&, std::string_view) {}
void spacing_before_passage(control::ReportRun&, int, std::string_view) {}
void chapter_separator(control::ReportRun&) {}
void closing_separator(control::ReportRun&) {}
void person_heading(control::ReportRun&, int) {}
void pair_heading(control::ReportRun&) {}
void pair_order_rule(control::ReportRun&) {}

}  // namespace output
