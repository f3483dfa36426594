#pragma once

#include <string>

#include "textbase/decode.h"

namespace affinity::report { struct RunState; }

namespace affinity::report {

// The name set of the swapped names: name_set_offset 4 fills each person's
// names with the other's.
constexpr int kSwappedNameSet = 4;

// What line_kind classes the next output line as, for the page-keeping rules.
namespace line_kind {
constexpr int kOrdinary = 0;
// 1, 2, 3: the first blank line of that many lines of spacing (spacing_before).
constexpr int kSpacing1 = 1;
constexpr int kSpacing2 = 2;
constexpr int kSpacing3 = 3;
constexpr int kSeparator = 4;        // the first blank line of a chapter separator
constexpr int kAfterSeparator = 5;   // the blank lines after it
constexpr int kSection1 = 8;         // the first line of a passage that opens a section, level 1
constexpr int kSection2 = 11;        // ... level 2, also the title of the titled block
constexpr int kSection3 = 13;        // ... level 3
constexpr int kSection4 = 15;        // ... level 4
constexpr int kPersonHeading = 40;
}  // namespace line_kind

// The settings emit_passage reads; the caller sets them first.
struct PassageSettings {
  std::string text_base_name;
  std::string passage_key;    // a key beginning with "H" is a heading passage
  int spacing_before = 0;     // 0 none, 1-3 blank lines, 4 the titled block; cleared by emit_passage
  int section_level = 0;      // 1-4: the passage opens a section; kept, the caller resets it
  int highlight_mode = 0;     // kept; end_highlight clears it
  int fill_names = 0;         // cleared by emit_passage
  int swapped_names = 0;      // cleared by emit_passage
  int name_set_offset = 0;    // 0 or kSwappedNameSet; cleared by emit_passage
  int line_kind = 0;          // page-keeping class of the next line; cleared by count_line
  // An "X" line waits to be joined to the next line, also across passages.
  textbase::LineJoin join;
};

// Puts the passage under passage_key of text base text_base_name into the
// report, with its spacing, names filled in and "X" lines joined. A key the
// base does not hold emits no lines. Throws report::ReportAbandoned when the
// user ends the report at a page prompt.
void emit_passage(report::RunState& run);

}  // namespace affinity::report
