/*
 * Counts lines onto screen pages, shows them, and keeps them in a line buffer so that earlier
 * pages can be shown again. count_screen_line runs before a line and may stop at page_prompt,
 * which closes the page with a page mark, waits for a key and hands PgUp to page_through;
 * show_line then writes the line and stores it. They share run.screen, which start_output resets,
 * so that has to run first. END is passed on as run.record.abandoned, which page_prompt_or_abandon
 * turns into a ReportAbandoned exception.
 */
#include "report/pager.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "base/number_text.h"
#include "console/frame.h"
#include "report/page_sink.h"
#include "report/run.h"
#include "report/paper.h"
#include "textbase/decode.h"
#include "report/passage.h"

namespace affinity::report {
namespace {

constexpr int kPageLines = 21;         // rows 2 to 22
constexpr int kKeepLines = 17;         // a heading or separator needs more room than this
constexpr int kFirstPagesLimit = 26;   // up to this entry count there is no page to go back to

struct Prompt {
  std::string text;
  int column;
};

Prompt more_prompt(const report::RunState& run) {
  // Printing goes on with Enter; only the screen's pages are paged.
  const bool enter_key = !run.device().pages_back;
  return {std::string(" Press END to exit or ") + (enter_key ? "ENTER" : "PGDN") + " for more... ", 20};
}
const Prompt kBackPrompt = {" Press END to exit, PGUP for previous screen or PGDN for more... ", 8};
const Prompt kLastPagePrompt = {" Press END to exit or PGUP for previous screen ", 17};

bool is_end_key(int code) { return code == 'E' || code == 'e' || code == key::kEnd; }

bool starts_section(int line_kind) {
  using namespace report::line_kind;
  return line_kind == kSection1 || line_kind == kSection2 || line_kind == kSection3 || line_kind == kSection4;
}

// Writes a prompt on row 24 in the prompt colour; the text colour is current after it.
void show_prompt(report::RunState& run, const Prompt& prompt) {
  ScreenState& screen = run.screen;
  screen.current_row = kPromptRow;
  screen.current_column = prompt.column;
  screen.current_colour = screen.colours.prompt;
  // The callers keep the prompt out of the line buffer: page_prompt sets no_record first, and
  // page_through has showing_again on.
  write_at_cursor(run, prompt.text);
  screen.current_colour = screen.colours.text;
}

int wait_for_key(report::RunState& run) {
  // Keys pressed before the prompt appeared must not answer it.
  run.console.discard_typeahead();
  return run.console.read_key();
}

// Shows entries first .. last of the line buffer again, from row 2.
void show_page(report::RunState& run, int first, int last) {
  ScreenState& screen = run.screen;
  screen.current_row = kFirstTextRow;
  screen.current_column = kTextColumn;
  run.console.clear_text_area(screen.current_row, screen.current_column);
  for (int i = first; i <= last && screen.current_row <= kLastTextRow; ++i) {
    using Kind = LineEntry::Kind;
    const LineEntry& entry = screen.line_buffer[static_cast<std::size_t>(i)];
    // The offset is chosen anew for each entry, so a line kept with exchanged names is decoded
    // with them again; page_through puts the passage's own offset back at the end.
    run.passage.name_set_offset = entry.kind == Kind::kCodedSwapped ? report::kSwappedNameSet : 0;
    std::string text;
    if (entry.kind == Kind::kCodedLine || entry.kind == Kind::kCodedHighlighted || entry.kind == Kind::kCodedSwapped) {
      text = textbase::decode_raw_line(entry.text, run.dictionary, run.profile.placeholder_values,
                                       run.passage.name_set_offset);
    } else {
      text = entry.text;
    }
    if (entry.kind == Kind::kHighlightedText || entry.kind == Kind::kCodedHighlighted) {
      screen.current_colour = screen.colours.heading;
    }
    screen.no_advance = true;
    write_at_cursor(run, text);
    ++screen.current_row;
    screen.current_colour = screen.colours.text;
    screen.current_column = kTextColumn;
  }
}

// Paging over the stored pages, entered with PgUp at a page prompt. Gives the
// key that ended it: END (abandoned is then 1) or Enter past the newest page.
int page_through(report::RunState& run) {
  ScreenState& screen = run.screen;
  const int saved_entry_count = screen.entry_count;
  const int saved_name_set_offset = run.passage.name_set_offset;
  const auto& buffer = screen.line_buffer;
  auto is_marker = [&](int i) { return buffer[static_cast<std::size_t>(i)].kind == LineEntry::Kind::kPageMarker; };
  screen.showing_again = true;

  int p = saved_entry_count;  // the page mark after the page on the screen
  auto show_and_prompt = [&](int first, int last) {
    show_page(run, first, last);
    p = last + 1;
    Prompt prompt = more_prompt(run);
    if (p > kFirstPagesLimit) prompt = kBackPrompt;
    if (p >= saved_entry_count && screen.last_page) prompt = kLastPagePrompt;
    show_prompt(run, prompt);
  };
  auto previous_page = [&] {
    if (p <= kFirstPagesLimit) {
      run.console.bell();
      return;
    }
    // With page marks at 0, 22 and 44 and p at 44, the scan down from 43 finds 22, the mark before
    // the page on the screen, and the next scan finds 0. Entries 1 to 21 are shown and p becomes
    // 22.
    int end = p - 1;
    while (!is_marker(end)) --end;  // entry 0 is always a page mark
    if (end == 0) {                  // no page before this one
      run.console.bell();
      return;
    }
    int start = end - 1;
    while (!is_marker(start)) --start;
    show_and_prompt(start + 1, end - 1);
  };
  auto next_page = [&] {
    // The page mark of the prompt that opened paging bounds the search.
    int end = p + 1;
    while (end < saved_entry_count && !is_marker(end)) ++end;
    // From p at 22 in the same example the search stops at 44, so entries 23 to 43 are shown and p
    // is 44 again.
    show_and_prompt(p + 1, end - 1);
  };

  previous_page();
  int code = 0;
  for (;;) {
    code = wait_for_key(run);
    if (code == key::kPgUp) {
      previous_page();
    } else if (is_end_key(code)) {
      run.record.abandoned = 1;
      break;
    } else if (code == key::kPgDn) {
      // Once p has reached the saved count the newest page is showing, so PgDn leaves the loop and
      // is returned; page_prompt then treats it as its own key.
      if (saved_entry_count > p) {
        next_page();
      } else {
        break;
      }
    }
  }

  screen.entry_count = saved_entry_count;
  run.passage.name_set_offset = saved_name_set_offset;
  screen.showing_again = false;
  return code;
}

}  // namespace

// entry_count is the index of the newest entry, so it is raised before storing: from 5, the entry
// goes to slot 6. A slot the buffer already has is overwritten; otherwise the buffer is first
// brought to a length equal to the index, so that push_back lands on it.
void append_entry(ScreenState& screen, LineEntry entry) {
  ++screen.entry_count;
  const auto index = static_cast<std::size_t>(screen.entry_count);
  if (index < screen.line_buffer.size()) {
    screen.line_buffer[index] = std::move(entry);
  } else {
    screen.line_buffer.resize(index);
    screen.line_buffer.push_back(std::move(entry));
  }
}

void start_output(report::RunState& run) {
  const HandOffRecord& record = run.record;
  ScreenState& screen = run.screen;
  screen = ScreenState{};
  screen.colours = {record.heading_colour, record.frame_colour, record.text_colour, record.prompt_colour};
  screen.current_colour = screen.colours.text;
  run.console.set_clear_colour(screen.colours.text);

  run.paper = PaperState{};
  run.paper.line_count = base::number_value(record.top_margin);
}

void write_at_cursor(report::RunState& run, std::string_view text) {
  ScreenState& screen = run.screen;
  // On the text rows only what fits before the frame is shown: a long line
  // neither overwrites the frame nor runs into the next row. The line buffer
  // and the column still take the whole text.
  std::string_view shown = text;
  if (screen.current_row >= kFirstTextRow && screen.current_row <= kLastTextRow) {
    // The last text column counts as room, so one character still fits there. Past it the
    // difference would be negative and become a huge length in the cast; max makes it 0.
    const int room = std::max(0, kLastTextColumn - screen.current_column + 1);
    shown = shown.substr(0, std::min(shown.size(), static_cast<std::size_t>(room)));
  }
  run.console.write_string_at(shown, screen.current_row, screen.current_column, screen.current_colour);
  // Prompts and pages shown again stay out of the buffer, or paging back would show them as report
  // lines.
  if (!screen.no_record && !screen.showing_again) {
    const auto kind = run.passage.highlight_mode == 1 ? LineEntry::Kind::kHighlightedText : LineEntry::Kind::kText;
    append_entry(screen, {kind, std::string(text)});
  }
  // Both flags hold for one write only, so a caller sets them again before each call that needs
  // them.
  screen.no_record = false;
  if (screen.no_advance) {
    screen.no_advance = false;
  } else {
    screen.current_column += static_cast<int>(text.size());
  }
}

void count_line(report::RunState& run) { run.sink().count_line(run); }

void show_line(report::RunState& run, const SinkLine& line) {
  ScreenState& screen = run.screen;
  // The coded form is stored here, and no_record keeps write_at_cursor from adding the decoded
  // text as a second entry; show_page gives each entry a row of its own.
  if (!line.coded.empty()) {
    append_entry(screen, {line.coded_kind, std::string(line.coded)});
    screen.no_record = true;
  }
  const auto indent = static_cast<std::size_t>(std::max(0, line.column - 6));
  screen.current_column = kTextColumn;
  screen.no_advance = true;
  write_at_cursor(run, indent == 0 ? std::string(line.text) : std::string(indent, ' ') + std::string(line.text));
  ++screen.current_row;
  screen.current_column = kTextColumn;
}

void count_screen_line(report::RunState& run) {
  ScreenState& screen = run.screen;
  int& line_kind = run.passage.line_kind;
  ++screen.screen_line_count;
  bool new_page = false;
  if (run.keep_rules_on == 1) {
    // A section opener takes a new page however few lines this one has.
    if (starts_section(line_kind)) {
      new_page = true;
    } else if ((line_kind == report::line_kind::kSeparator || line_kind == report::line_kind::kPersonHeading) &&
               screen.screen_line_count > kKeepLines) {
      new_page = true;
    } else {
      // The kind applies to one line. Left standing, a separator's kind would send a later line,
      // from the 18th on, to a new page as well.
      line_kind = report::line_kind::kOrdinary;
    }
  }
  if (screen.screen_line_count > kPageLines) new_page = true;
  if (!new_page) return;

  page_prompt_or_abandon(run);
  // The line that asked for the new page is the first of it.
  screen.screen_line_count = 1;
  line_kind = report::line_kind::kOrdinary;
}

void page_prompt(report::RunState& run) {
  ScreenState& screen = run.screen;
  // Stored before the wait, since page_through takes entry_count as the index of the mark that
  // closes the page on the screen.
  append_entry(screen, {LineEntry::Kind::kPageMarker, {}});
  screen.current_row = kPromptRow;
  screen.current_column = 2;
  run.console.clear_row_tail(screen.current_row, screen.current_column);
  run.record.abandoned = 0;
  // The prompt is not recorded.
  screen.no_record = true;

  Prompt prompt = more_prompt(run);
  if (screen.entry_count > kFirstPagesLimit && run.device().pages_back) prompt = kBackPrompt;
  if (screen.last_page) prompt = kLastPagePrompt;
  show_prompt(run, prompt);

  for (;;) {
    int code = wait_for_key(run);
    // page_through gives back END or PgDn, and the tests below take it like a key pressed here.
    // Without pages_back, PgUp matches neither test and the wait goes on.
    if (code == key::kPgUp && run.device().pages_back) code = page_through(run);
    if (is_end_key(code)) {
      run.record.abandoned = 1;
      break;
    }
    if (code == key::kPgDn) {
      // Nothing follows the last page, so PgDn rings the bell there and only END leaves the loop.
      if (!screen.last_page) break;
      run.console.bell();
    }
  }

  if (screen.printer_stop) {
    screen.current_row = kPromptRow;
    screen.current_column = 5;
  } else {
    screen.current_row = kFirstTextRow;
    screen.current_column = kTextColumn;
  }
  if (run.record.abandoned == 0) {
    run.console.clear_text_area(screen.current_row, screen.current_column);
    // show_prompt left the text colour current, and a highlight that spans the page break has to
    // go on in the heading colour.
    if (run.passage.highlight_mode == 1) screen.current_colour = screen.colours.heading;
  } else {
    run.console.clear_to_bottom(screen.current_row, screen.current_column);
  }
  screen.screen_line_count = 0;
  screen.printer_stop = false;
}

// on_end, when given, runs before the throw, with abandoned already 1. After END the call does not
// return, so the line being counted is not shown.
void page_prompt_or_abandon(report::RunState& run, void (*on_end)(report::RunState&)) {
  page_prompt(run);
  if (run.record.abandoned != 1) return;
  if (on_end) on_end(run);
  throw report::ReportAbandoned{};
}

// Moving from 5 to 8 turns row 5 back into a plain row, side pieces at columns 1 and 80 with 78
// blanks between, and draws the divider on row 8. A current of 0 leaves nothing to erase. A wanted
// of 0 or less draws nothing, but its absolute value is still stored: -8 gives divider_row 8.
void move_divider(report::RunState& run, int current, int wanted) {
  ScreenState& screen = run.screen;
  console::Console& console = run.console;
  const int frame = screen.colours.frame;
  if (wanted != current && current != 0) {
    const std::string side(1, console::frame_glyph::kSide);
    console.write_string_at(side, current, 1, frame);
    console.write_string_at(std::string(78, ' '), current, 2, screen.colours.text);
    console.write_string_at(side, current, 80, frame);
  }
  if (wanted > 0) {
    console.write_string_at(std::string(1, console::frame_glyph::kDividerLeft), wanted, 1, frame);
    console.write_string_at(std::string(78, console::frame_glyph::kDividerLine), wanted, 2, frame);
    console.write_string_at(std::string(1, console::frame_glyph::kDividerRight), wanted, 80, frame);
  }
  screen.current_colour = screen.colours.text;
  screen.divider_row = std::abs(wanted);
}

}  // namespace affinity::report
