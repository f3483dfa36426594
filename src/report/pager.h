#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace affinity::report {
struct RunState;
struct SinkLine;
}  // namespace affinity::report

// The screen: 21 text lines a page inside the frame, the line buffer that
// keeps every shown line, the page prompt with paging, the divider line.
namespace affinity::report {

// The screen's rows and columns: text on rows 2 to 22 from column 7, the
// divider on row 23, the page prompt on row 24.
constexpr int kFirstTextRow = 2;
constexpr int kLastTextRow = 22;
constexpr int kDividerRow = 23;
constexpr int kPromptRow = 24;
constexpr int kTextColumn = 7;
constexpr int kLastTextColumn = 79;  // column 80 holds the frame

// A line buffer entry: the mark the page prompt leaves after each page, or a
// shown line and how to show it again. Only the kind tells a page mark from a
// line, whatever the line reads.
struct LineEntry {
  enum class Kind {
    kPageMarker,
    kText,              // shown again as it is
    kHighlightedText,   // ... in the heading colour
    kCodedLine,         // a passage line, decoded again
    kCodedHighlighted,  // ... in the heading colour
    kCodedSwapped,      // ... with each person's names filled with the other's
  };
  Kind kind = Kind::kText;
  std::string text;  // the text, or the coded line as read (its 0 included)

  bool operator==(const LineEntry&) const = default;
};

struct ColourRoles {
  int heading = 0;
  int frame = 0;
  int text = 0;
  int prompt = 0;
};

struct ScreenState {
  ColourRoles colours;
  int current_row = kFirstTextRow;
  int current_column = kTextColumn;
  int current_colour = 0;
  bool no_record = false;   // one-shot: the next write_at_cursor is not recorded
  bool no_advance = false;  // one-shot: the next write_at_cursor keeps the column
  bool showing_again = false;  // paging: nothing is recorded
  // Entry 0 is a page mark; entries 1 .. entry_count are the recorded lines
  // and the page marks between the pages.
  std::vector<LineEntry> line_buffer{LineEntry{LineEntry::Kind::kPageMarker, {}}};
  int entry_count = 0;
  int screen_line_count = 0;
  bool last_page = false;     // the closing prompt
  bool printer_stop = false;  // the prompt was opened by Esc while printing
  int divider_row = 0;
};

// Sets the start values of the output state (screen and paper) from the
// record: colour roles, current and clear colour, empty line buffer, counts,
// printer line count = value of top_margin, page number 1.
void start_output(report::RunState& run);

// Writes text at the current row and column in the current colour, and
// records it in the line buffer (as text, highlighted or not) unless
// no-record is set or lines are shown again.
void write_at_cursor(report::RunState& run, std::string_view text);

// Line accounting before every output line, on the run's page sink. May
// start a new page; throws report::ReportAbandoned when the user ends the
// report there.
void count_line(report::RunState& run);

// The screen's line accounting (the screen and the "F" device): 21 lines a
// page, and the keep rules' new pages, each after a page prompt.
void count_screen_line(report::RunState& run);

// Shows a line on the screen at the current row, from column 7 (after
// column - 6 blanks), and keeps it, or its coded form, in the line buffer;
// then the next row.
void show_line(report::RunState& run, const SinkLine& line);

// The page prompt on row 24 with its keys and paging. Sets the record's
// `abandoned` to 1 when the user chose END, else 0; never throws for END.
void page_prompt(report::RunState& run);

// page_prompt, then the end of the report when the user chose END: `on_end`
// (when given) runs first, then report::ReportAbandoned is thrown.
void page_prompt_or_abandon(report::RunState& run, void (*on_end)(report::RunState&) = nullptr);

// Redraws the divider: row `current` becomes a plain frame row, the divider
// goes to row `wanted` (0: none).
void move_divider(report::RunState& run, int current, int wanted);

// Appends an entry at entry_count + 1 of the line buffer, which grows as
// needed (a report may hold more than 699 entries).
void append_entry(ScreenState& screen, LineEntry entry);

}  // namespace affinity::report
