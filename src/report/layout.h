#pragma once

#include <string_view>

#include "affinity/printer.h"

namespace affinity::report { struct RunState; }

// The layout lines of the report on the current device: blank lines, text
// lines, star lines, the titled block, separators, name headings.
namespace affinity::report {

void begin_highlight(report::RunState& run);
void end_highlight(report::RunState& run);

// A free text line of kind `kind` (a banner line, a heading, a personal data
// line): on paper at print column left_margin (6, 8 or 12); on the screen at
// column 7 after left_margin - 6 spaces. Ends the highlight.
void print_text_line(report::RunState& run, LineKind kind, std::string_view text_line, int left_margin);

void blank_lines(report::RunState& run, int count);
void star_lines(report::RunState& run, int count);
// The personal data page's title, highlighted, and two blank lines.
void titled_block(report::RunState& run, std::string_view block_title);

// The spacing before a passage: 1 to 3 blank lines, 4 the titled block with
// the current block title (the personal data page's), else nothing.
void spacing_before_passage(report::RunState& run, int spacing_before, std::string_view block_title = {});

void chapter_separator(report::RunState& run);
void closing_separator(report::RunState& run);

// who: 0 first person, 1 second, 2 both.
void person_heading(report::RunState& run, int who);
void pair_heading(report::RunState& run);
// Puts the lower chapter letter first; when it exchanges them, the next
// passage uses the exchanged names.
void pair_order_rule(report::RunState& run);

}  // namespace affinity::report
