#pragma once

namespace affinity::report { struct RunState; }

// The printed pages: line count with keep rules, footer, form feed, the
// single-sheet prompt, Esc to stop.
namespace affinity::report {

struct PaperState {
  int line_count = 0;    // lines counted on the current page
  int page_number = 1;
  bool page_broken = false;  // a keep rule just ended the page; cleared by count_line
  bool final_page = false;   // the last page is being ended: no sheet prompt
};

// The paper's line accounting: Esc to stop (polled before every line), the
// keep rules, the footer and form feed of a full page, the sheet prompt.
void count_printed_line(report::RunState& run);

// Ends the current page early on the paper and the "F" device: blank lines
// to the page's end, footer, form feed, sheet prompt (the lines and the form
// feed reach paper only). Both sinks' end_page and close end their pages
// here, as do the paper's keep rules and its stop key; code that does not
// know the device ends a page through the sink (PageSink::end_page).
void end_paper_page(report::RunState& run);

// The stop message on row 24 in the prompt colour; the text colour is current
// after it. At the start of a run it is the device's stop message, written
// at the cursor at its column (DeviceRow). When printing goes on after the
// paper prompt or the stop prompt it is " Press ESC to STOP Printer " at
// column 26, written to the console only. Both spellings are the report's
// own.
enum class StopMessage { kAtStart, kGoingOn };
void show_stop_message(report::RunState& run, StopMessage when);

}  // namespace affinity::report
