#pragma once

#include <string_view>

#include "affinity/printer.h"

namespace affinity::report { struct ReportRun; }

// The printed pages: line count with keep rules, footer, form feed, the
// single-sheet prompt, Esc to stop.
namespace affinity::report {

struct PaperState {
  int line_count = 0;    // lines counted on the current page
  int page_number = 1;
  bool page_broken = false;  // a keep rule just ended the page; cleared by count_line
  bool final_page = false;   // the last page is being ended: no sheet prompt
};

// The printer side of count_line (count_line in pager.h dispatches here).
void count_printed_line(report::ReportRun& run);

// Ends the current page early: blank lines to the page's end, footer, form
// feed, sheet prompt. Nothing on the screen device.
void end_printed_page(report::ReportRun& run);

// Asks for the next sheet on row 24 and waits for Enter.
void paper_prompt(report::ReportRun& run);

// The stop message on row 24 in the prompt colour; the text colour is current
// after it. At the start of a run it is written at the cursor: " Press ESC to
// Stop Printer " at column 26, or " Press ESC to Stop " at column 30 for the
// "F" device. When printing goes on after the paper prompt or the stop prompt
// it is " Press ESC to STOP Printer " at column 26, written to the console
// only. Both spellings are the report's own.
enum class StopMessage { kAtStart, kGoingOn };
void show_stop_message(report::ReportRun& run, StopMessage when);

// Polls for Esc; on Esc shows the page prompt, and on END finishes the sheet
// and throws report::ReportAbandoned.
void check_stop_key(report::ReportRun& run);

// A printed line of kind `kind`: text at print column `column`, highlighted
// while the run's highlight mode is on (a blank line or footer never is), opening a
// section of `section_level` (1-4) or none (0). Does nothing unless the
// device is "P".
void print_at_column(report::ReportRun& run, LineKind kind, std::string_view text, int column,
                     int section_level = 0);

}  // namespace affinity::report
