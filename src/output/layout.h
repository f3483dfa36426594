#pragma once

#include <string_view>

namespace control { struct ReportRun; }

// The layout lines of the report on the current device: blank lines, text
// lines, star lines, the titled block, separators, name headings.
namespace output {

void begin_highlight(control::ReportRun& run);
void end_highlight(control::ReportRun& run);

// A free text line: on paper at print column left_margin (6, 8 or 12); on the
// screen at column 7 after left_margin - 6 spaces. Ends the highlight.
void print_text_line(control::ReportRun& run, std::string_view text_line, int left_margin);

void blank_lines(control::ReportRun& run, int count);
void star_lines(control::ReportRun& run, int count);
void titled_block(control::ReportRun& run, std::string_view block_title);

// The spacing before a passage: 1 to 3 blank lines, 4 the titled block with
// the current block title (the personal data page's), else nothing.
void spacing_before_passage(control::ReportRun& run, int spacing_before, std::string_view block_title = {});

void chapter_separator(control::ReportRun& run);
void closing_separator(control::ReportRun& run);

// who: 0 first person, 1 second, 2 both.
void person_heading(control::ReportRun& run, int who);
void pair_heading(control::ReportRun& run);
// Puts the lower chapter letter first; when it exchanges them, the next
// passage uses the exchanged names.
void pair_order_rule(control::ReportRun& run);

}  // namespace output
