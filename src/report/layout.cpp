/*
 * Lays out the report's blank lines, headings, separators and titled block one line at a time. A
 * line is first counted with count_line, which may end the page, and then goes to the run's page
 * sink through layout_line. Two values in the run steer this: run.passage.line_kind, which must be
 * set before the count that reads it, and run.paper.page_broken, which cuts spacing and stars
 * short.
 */
#include "report/layout.h"

#include <string>
#include <utility>

#include "report/page_sink.h"
#include "report/run.h"
#include "report/pager.h"
#include "report/paper.h"
#include "report/passage.h"

namespace affinity::report {
namespace {

constexpr int kPassageColumn = 6;  // print column of the titled block
constexpr int kStarPrintColumn = 34;
constexpr int kHeadingMargin = 12;
const char kStars[] = "**********";

// A line just counted, to the page sink; highlighted while the highlight mode is on.
void layout_line(report::RunState& run, LineKind kind, std::string_view text, int column) {
  SinkLine line(kind, text, column);
  line.highlighted = kind != LineKind::kBlank && run.passage.highlight_mode == 1;
  run.sink().take(run, line);
}

}  // namespace

// The current colour is the screen's; the printer's prompts set their own.
void begin_highlight(report::RunState& run) { run.screen.current_colour = run.screen.colours.heading; }

// Clears the mode as well as the colour, while begin_highlight sets only the colour: code that
// starts a highlight sets highlight_mode to 1 itself.
void end_highlight(report::RunState& run) {
  run.screen.current_colour = run.screen.colours.text;
  run.passage.highlight_mode = 0;
}

void print_text_line(report::RunState& run, LineKind kind, std::string_view text_line, int left_margin) {
  count_line(run);
  if (run.passage.highlight_mode == 1) begin_highlight(run);
  layout_line(run, kind, text_line, left_margin);
  end_highlight(run);
}

void blank_lines(report::RunState& run, int count) {
  for (int i = 0; i < count; ++i) {
    count_line(run);
    // A keep rule ended the page: the spacing is not carried onto the new one.
    if (run.paper.page_broken) return;
    layout_line(run, LineKind::kBlank, "", 1);
  }
}

void star_lines(report::RunState& run, int count) {
  if (run.paper.page_broken) return;
  for (int i = 0; i < count; ++i) {
    count_line(run);
    layout_line(run, LineKind::kSeparator, kStars, kStarPrintColumn);
  }
}

void titled_block(report::RunState& run, std::string_view block_title) {
  count_line(run);
  run.passage.highlight_mode = 1;
  begin_highlight(run);
  layout_line(run, LineKind::kPersonalData, block_title, kPassageColumn);
  end_highlight(run);
  blank_lines(run, 2);
}

void spacing_before_passage(report::RunState& run, int spacing_before, std::string_view block_title) {
  if (spacing_before >= 1 && spacing_before <= 3) {
    blank_lines(run, spacing_before);
  } else if (spacing_before == 4) {
    titled_block(run, block_title);
  }
}

// The separators are the printed page's.
void chapter_separator(report::RunState& run) {
  if (!run.device().separators) return;
  run.passage.line_kind = report::line_kind::kSeparator;
  blank_lines(run, 2);
  star_lines(run, 1);
  if (!run.paper.page_broken) {
    run.passage.line_kind = report::line_kind::kAfterSeparator;
    blank_lines(run, 4);
  }
}

void closing_separator(report::RunState& run) {
  if (!run.device().separators) return;
  blank_lines(run, 2);
  star_lines(run, 2);
}

void person_heading(report::RunState& run, int who) {
  blank_lines(run, 2);
  run.passage.highlight_mode = 1;
  begin_highlight(run);
  const std::string text_line = run.profile.heading_name(who) + ":";
  // Set after the two blank lines, because with the keep rules on count_screen_line turns the kind
  // back to ordinary; set earlier, it would be gone when the heading is counted.
  run.passage.line_kind = report::line_kind::kPersonHeading;
  print_text_line(run, who == 2 ? LineKind::kPairHeading : LineKind::kPersonHeading, text_line, kHeadingMargin);
  blank_lines(run, 1);
  end_highlight(run);
}

void pair_heading(report::RunState& run) {
  person_heading(run, 2);
  run.passage.fill_names = 1;
  pair_order_rule(run);
}

// Letters B and A become A and B, and both name fields are set; equal letters stay, and the fields
// keep what they held.
void pair_order_rule(report::RunState& run) {
  auto& letters = run.chapter_letters;
  if (letters[1] < letters[0]) {
    // Noted before the swap, so that the step holds the letters as they stood.
    if (run.key_steps) run.key_steps->push_back(report::LetterExchange{letters, {letters[1], letters[0]}});
    std::swap(letters[0], letters[1]);
    run.passage.swapped_names = 1;
    run.passage.name_set_offset = report::kSwappedNameSet;
  }
}

}  // namespace affinity::report
