#include "report/paper.h"

#include <algorithm>
#include <limits>
#include <string>

#include "base/number_text.h"
#include "report/run.h"
#include "console/end_signals.h"
#include "report/page_sink.h"
#include "report/pager.h"

namespace affinity::report {
namespace {

namespace kind = report::line_kind;

constexpr int kPageEndCount = 57;    // a page holds up to 56 counted lines
constexpr int kLinesAfterPage = 61;  // L - 61 empty lines before the footer of a full page
constexpr int kLinesBelowText = 5;   // an early page end fills to L - 6
constexpr int kFooterColumn = 36;

constexpr int kStopMessageColumn = 26;

// Keep rules: a line of one of these kinds that would be counted past the
// limit ends the page before it. Each line looks up its own kind only.
struct KeepRule {
  int line_kind;
  int limit;        // the page ends early when the count is more than this
  int count_after;  // the count on the new page: 0 drops a blank line, 1 keeps the line
};
const KeepRule kKeepRules[] = {
    // kind                limit  count after
    {kind::kSpacing1, 56, 0},       // first blank line of 1 line of spacing
    {kind::kSpacing2, 55, 0},       // first blank line of 2 lines of spacing
    {kind::kSpacing3, 54, 0},       // first blank line of 3 lines of spacing
    {kind::kSeparator, 53, 0},      // first blank line of a chapter separator
    {kind::kPersonHeading, 53, 1},  // person heading
    {kind::kSection1, 49, 1},       // first line of a section passage, level 1
    {kind::kSection2, 46, 1},       // ... level 2, or the title of the titled block
    {kind::kSection3, 44, 1},       // ... level 3
    {kind::kSection4, 42, 1},       // ... level 4
};

const KeepRule* keep_rule_for(int line_kind) {
  for (const KeepRule& rule : kKeepRules) {
    if (rule.line_kind == line_kind) return &rule;
  }
  return nullptr;
}

// "-", the page number in the standard number format (a blank for the sign,
// the digits, a blank), "-": page 3 is "- 3 -".
std::string footer(int page_number) { return "- " + std::to_string(page_number) + " -"; }

// Page padding and top margins: not counted, no stop-key poll here, but an
// end signal is acted on between lines. A device that takes no lines has
// nothing to pad, however long the record's page.
void empty_lines(report::RunState& run, int count) {
  if (!run.device().takes_lines) return;
  for (int i = 0; i < count; ++i) {
    console::stop_on_end_signal();
    run.sink().take(run, SinkLine(LineKind::kBlank));
  }
}

// Not highlighted, even when the page ends inside a highlighted passage.
void print_footer(report::RunState& run) {
  const std::string text = footer(run.paper.page_number);
  run.sink().take(run, SinkLine(LineKind::kFooter, text, kFooterColumn));
}

// The next page: its number, then the top margin, which is not counted.
void start_printed_page(report::RunState& run) {
  ++run.paper.page_number;
  empty_lines(run, base::number_value(run.record.top_margin));
}

// Asks for the next sheet on row 24 and waits for Enter.
void paper_prompt(report::RunState& run) {
  ScreenState& screen = run.screen;
  console::Console& console = run.console;
  console.clear_row_tail(kPromptRow, 20);
  console.write_string_at(" Insert paper and press ENTER to continue ", kPromptRow, 20, screen.colours.prompt);
  console.bell();
  // Only Enter (or PgDn) goes on; Esc does nothing here.
  do {
    console.discard_typeahead();
  } while (console.read_key() != key::kEnter);
  console.clear_row_tail(kPromptRow, 18);
  show_stop_message(run, StopMessage::kGoingOn);
  console.hide_cursor();
}

// Polls for Esc while printing; on Esc shows the page prompt, and on END
// finishes the sheet and throws report::ReportAbandoned.
void check_stop_key(report::RunState& run) {
  const std::optional<int> code = run.console.poll_key();
  if (!code || *code != key::kEsc) return;  // any other key is dropped

  run.screen.printer_stop = true;
  // On END the sheet is finished before the report ends.
  page_prompt_or_abandon(run, [](report::RunState& ended) {
    move_divider(ended, kDividerRow, 0);
    ended.paper.final_page = true;
    end_paper_page(ended);
  });
  show_stop_message(run, StopMessage::kGoingOn);
}

}  // namespace

void count_printed_line(report::RunState& run) {
  PaperState& paper = run.paper;
  int& line_kind = run.passage.line_kind;
  check_stop_key(run);
  // A top margin of the largest int starts the count there; it stays there.
  if (paper.line_count < std::numeric_limits<int>::max()) ++paper.line_count;
  paper.page_broken = false;

  if (run.keep_rules_on == 1) {
    const KeepRule* rule = keep_rule_for(line_kind);
    if (rule && paper.line_count > rule->limit) {
      // The line about to be printed does not go on this page.
      --paper.line_count;
      line_kind = kind::kOrdinary;
      paper.page_broken = true;
      end_paper_page(run);
      paper.line_count = rule->count_after;
      start_printed_page(run);
    }
    line_kind = kind::kOrdinary;
  }

  if (paper.line_count >= kPageEndCount) {
    const int page_length = base::number_value(run.record.page_length);
    empty_lines(run, page_length - kLinesAfterPage);
    print_footer(run);
    run.sink().form_feed(run);
    if (run.record.paper_feed == "S") paper_prompt(run);
    // The line about to be printed is the first of the new page.
    paper.line_count = 1;
    start_printed_page(run);
  }
}

void end_paper_page(report::RunState& run) {
  const PaperState& paper = run.paper;
  const long long page_length = base::number_value(run.record.page_length);
  // Never negative past what an int holds, however large the count.
  empty_lines(run, static_cast<int>(std::max(0LL, page_length - kLinesBelowText - paper.line_count)));
  print_footer(run);
  run.sink().form_feed(run);
  if (!paper.final_page && run.record.paper_feed == "S") paper_prompt(run);
}

void show_stop_message(report::RunState& run, StopMessage when) {
  ScreenState& screen = run.screen;
  if (when == StopMessage::kAtStart) {
    screen.current_row = kPromptRow;
    screen.current_column = run.device().stop_message_column;
    screen.current_colour = screen.colours.prompt;
    write_at_cursor(run, run.device().stop_message);
  } else {
    run.console.write_string_at(" Press ESC to STOP Printer ", kPromptRow, kStopMessageColumn,
                                screen.colours.prompt);
  }
  screen.current_colour = screen.colours.text;
}

}  // namespace affinity::report
