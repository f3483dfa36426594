#pragma once

#include <string_view>

namespace control { struct ReportRun; }

// The printed pages: line count with keep rules, footer, form feed, the
// single-sheet prompt, Esc to stop.
namespace output {

struct PaperState {
  int line_count = 0;    // lines counted on the current page
  int page_number = 1;
  bool page_broken = false;  // a keep rule just ended the page; cleared by count_line
  bool final_page = false;   // the last page is being ended: no sheet prompt
};

// The printer side of count_line (count_line in pager.h dispatches here).
void count_printed_line(control::ReportRun& run);

// Ends the current page early: blank lines to the page's end, footer, form
// feed, sheet prompt. Nothing on the screen device.
void end_printed_page(control::ReportRun& run);

// Asks for the next sheet on row 24 and waits for Enter.
void paper_prompt(control::ReportRun& run);

// Polls for Esc; on Esc shows the page prompt, and on END finishes the sheet
// and throws control::ReportAbandoned.
void check_stop_key(control::ReportRun& run);

// A printed line: text at print column `column`. Does nothing unless the
// device is "P".
void print_at_column(control::ReportRun& run, std::string_view text, int column);

}  // namespace output
