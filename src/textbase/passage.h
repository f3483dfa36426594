#pragma once

#include <string>

namespace control { struct ReportRun; }

namespace textbase {

// The settings emit_passage reads; the caller sets them first.
struct PassageSettings {
  std::string text_base_name;
  std::string passage_key;    // a key beginning with "H" is a heading passage
  int spacing_before = 0;     // 0 none, 1-3 blank lines, 4 the titled block; cleared by emit_passage
  int section_level = 0;      // 1-4: the passage opens a section; kept, the caller resets it
  int highlight_mode = 0;     // kept; end_highlight clears it
  int fill_names = 0;         // cleared by emit_passage
  int swapped_names = 0;      // cleared by emit_passage
  int name_set_offset = 0;    // 0 or 4; cleared by emit_passage
  int line_kind = 0;          // page-keeping class of the next line; cleared by count_line
  // Join state: an "X" line waits to be joined to the next line, also across passages.
  std::string join_text;
  int join_pending = 0;
};

// Puts the passage under passage_key of text base text_base_name into the
// report, with its spacing, names filled in and "X" lines joined. A key the
// base does not hold emits no lines. Throws control::ReportAbandoned when the
// user ends the report at a page prompt.
void emit_passage(control::ReportRun& run);

}  // namespace textbase
