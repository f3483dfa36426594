#pragma once

#include <string_view>

#include "affinity/printer.h"

namespace affinity::report { struct ReportRun; }

// The layout lines of the report on the current device: blank lines, text
// lines, star lines, the titled block, separators, name headings.
namespace affinity::report {

void begin_highlight(report::ReportRun& run);
void end_highlight(report::ReportRun& run);

// A free text line of kind `kind` (a banner line, a heading, a personal data
// line): on paper at print column left_margin (6, 8 or 12); on the screen at
// column 7 after left_margin - 6 spaces. Ends the highlight.
void print_text_line(report::ReportRun& run, LineKind kind, std::string_view text_line, int left_margin);

void blank_lines(report::ReportRun& run, int count);
void star_lines(report::ReportRun& run, int count);
// The personal data page's title, highlighted, and two blank lines.
void titled_block(report::ReportRun& run, std::string_view block_title);

// The spacing before a passage: 1 to 3 blank lines, 4 the titled block with
// the current block title (the personal data page's), else nothing.
void spacing_before_passage(report::ReportRun& run, int spacing_before, std::string_view block_title = {});

void chapter_separator(report::ReportRun& run);
void closing_separator(report::ReportRun& run);

// who: 0 first person, 1 second, 2 both.
void person_heading(report::ReportRun& run, int who);
void pair_heading(report::ReportRun& run);
// Puts the lower chapter letter first; when it exchanges them, the next
// passage uses the exchanged names.
void pair_order_rule(report::ReportRun& run);

}  // namespace affinity::report
