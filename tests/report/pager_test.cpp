/*
 * Checks how output is split into screen pages, and how the prompt between them lets the user go
 * on, page back or end the report. Lines written through the layout calls are both shown and
 * recorded in a line buffer, where an entry of "%" closes each page; paging back redraws a page
 * from those entries. Tests queue keys before the output that will wait for them, and the backend
 * keeps one screen per wait, so the screens' order follows the keys. Entry counts include the page
 * marks, which is why many expected numbers are one or two above the count of lines.
 */
#include "report/pager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/frame.h"
#include "report/layout.h"
#include "report/run_fixture.h"

namespace affinity {

namespace {

using report_testing::RunFixture;
namespace key = key;

// The blanks at both ends belong to the prompt as written, and the comparisons include them. The
// start columns used with these texts count from the leading blank.
const std::string kMorePgdn = " Press END to exit or PGDN for more... ";
const std::string kMoreEnter = " Press END to exit or ENTER for more... ";
const std::string kBack = " Press END to exit, PGUP for previous screen or PGDN for more... ";
const std::string kLastPage = " Press END to exit or PGUP for previous screen ";

void text_lines(RunFixture& fx, int count, const std::string& prefix) {
  for (int i = 1; i <= count; ++i) report::print_text_line(fx.run, LineKind::kPassage, prefix + std::to_string(i), 6);
}

// A passage line as the passage output puts it on the screen: counted, its
// coded form recorded, the text written unrecorded.
void passage_line(RunFixture& fx, report::LineEntry coded, const std::string& shown) {
  report::ScreenState& screen = fx.run.screen;
  report::count_line(fx.run);
  report::append_entry(screen, std::move(coded));
  // Without no_record the shown text would be stored as a second entry beside the coded one, and
  // the page would come back with an extra line. Both flags serve a single write, so they are set
  // again for each line.
  screen.no_record = true;
  screen.no_advance = true;
  screen.current_column = 7;
  report::write_at_cursor(fx.run, shown);
  // write_at_cursor leaves the row alone, so the step to the next line is made by hand.
  ++screen.current_row;
}

// The bytes come as int because values such as 128 may not fit a signed char in a braced list.
// Adding them one by one also keeps the final 0 in the text, where a plain C string would end
// before it.
report::LineEntry coded(report::LineEntry::Kind kind, std::initializer_list<int> bytes) {
  report::LineEntry entry{kind, {}};
  for (int b : bytes) entry.text += static_cast<char>(b);
  return entry;
}

// The prompt row of a screen: the text found at `column`, and whether the
// columns 2 to column - 1 before it are blank.
std::string prompt_at(const ScreenModel& screen, int column, std::size_t length) {
  // Index 1 is column 2, so for column 20 the check covers 18 characters, columns 2 to 19. If one
  // of them is not blank, the returned message cannot equal a prompt, and the failed comparison
  // shows the whole row.
  const std::string row = screen.row_text(24);
  if (row.substr(1, static_cast<std::size_t>(column - 2)).find_first_not_of(' ') != std::string::npos) {
    return "(text before column " + std::to_string(column) + "): " + row;
  }
  return row.substr(static_cast<std::size_t>(column - 1), length);
}

TEST(Pager, TwentyOneLinesThenThePromptThenAClearedPage) {
  RunFixture fx("S");
  // One key is used per wait: PgUp rings, 'x' is passed over without a bell, and PgDn goes on.
  // That makes three waits at a single prompt, hence three stored screens.
  fx.press({key::kPgUp, 'x', key::kPgDn});
  text_lines(fx, 22, "line ");

  ASSERT_EQ(3u, fx.backend.screens.size());
  const ScreenModel& at_prompt = fx.backend.screens[0];
  for (int r = 2; r <= 22; ++r) EXPECT_EQ("line " + std::to_string(r - 1), RunFixture::text_row(at_prompt, r));
  EXPECT_EQ(kMorePgdn, prompt_at(at_prompt, 20, kMorePgdn.size()));
  EXPECT_EQ(report_testing::kPromptColour, at_prompt.at(24, 20).attr);
  EXPECT_EQ(report_testing::kTextColour, at_prompt.at(2, 7).attr);
  EXPECT_EQ(1, fx.backend.bells) << "PgUp at the first prompt only rings";
  EXPECT_EQ(at_prompt.row_text(2), fx.backend.screens[1].row_text(2)) << "PgUp left the page as it was";

  EXPECT_EQ("line 22", fx.text_row(2));
  for (int r = 3; r <= 22; ++r) EXPECT_EQ("", fx.text_row(r)) << "row " << r;
  EXPECT_EQ(std::string(78, ' '), fx.console.model().row_text(24).substr(1, 78));
  EXPECT_EQ(1, fx.run.screen.screen_line_count);
  EXPECT_EQ(0, fx.record.abandoned);

  const std::vector<std::string> entries = fx.entries();
  ASSERT_EQ(23u, entries.size());
  EXPECT_EQ("line 21", entries[20]);
  EXPECT_EQ("%", entries[21]);
  EXPECT_EQ("line 22", entries[22]);
}

TEST(Pager, EndKeysAbandonTheReport) {
  // The braces turn the characters into int, since a braced list in a range loop needs one common
  // type.
  for (const int end_key : {int{'e'}, int{'E'}, key::kEnd}) {
    RunFixture fx("S");
    fx.press({'x', end_key});
    // These 21 lines just fill the page without a prompt, so the exception can come only from the
    // next line.
    text_lines(fx, 21, "line ");
    EXPECT_THROW(report::print_text_line(fx.run, LineKind::kPassage, "line 22", 6), report::ReportAbandoned) << end_key;
    EXPECT_EQ(1, fx.record.abandoned) << end_key;
    // Ending the report clears the text rows as well as the divider and prompt rows.
    for (int r : {2, 22, 23, 24}) EXPECT_EQ("", fx.text_row(r)) << "key " << end_key << " row " << r;
    EXPECT_EQ(2u, fx.backend.screens.size()) << end_key;
  }
}

TEST(Pager, PromptTextByDeviceEntryCountAndLastPage) {
  struct Case {
    const char* name;
    const char* device;
    int entries_before;
    bool last_page;
    int key;
    // A reference is enough because the prompt texts are constants that outlive the table.
    const std::string& text;
    int column;
    int abandoned;
  };
  // The prompt adds its own page mark before it chooses the text, so 25 entries give a count of 26
  // and 26 give 27, the first count at which PGUP is offered. The devices "P" and "F" ask for
  // ENTER even at 41, and the last page has its own text whatever the count.
  const Case kCases[] = {
      {"first prompt", "S", 25, false, key::kPgDn, kMorePgdn, 20, 0},
      {"entry count 27", "S", 26, false, key::kPgDn, kBack, 8, 0},
      {"printer", "P", 40, false, key::kEnter, kMoreEnter, 20, 0},
      {"F device", "F", 40, false, key::kEnter, kMoreEnter, 20, 0},
      {"closing prompt, first page", "S", 3, true, 'e', kLastPage, 17, 1},
      {"closing prompt", "S", 40, true, 'e', kLastPage, 17, 1},
  };
  for (const Case& c : kCases) {
    RunFixture fx(c.device);
    for (int i = 0; i < c.entries_before; ++i) report::append_entry(fx.run.screen, RunFixture::text_entry("x"));
    fx.run.screen.last_page = c.last_page;
    fx.record.abandoned = 1;  // every prompt starts from 0
    fx.press({c.key});
    report::page_prompt(fx.run);
    ASSERT_EQ(1u, fx.backend.screens.size()) << c.name;
    EXPECT_EQ(c.text, prompt_at(fx.backend.screens[0], c.column, c.text.size())) << c.name;
    EXPECT_EQ(c.abandoned, fx.record.abandoned) << c.name;
    EXPECT_EQ("%", fx.entries().back()) << c.name;
    EXPECT_EQ(c.entries_before + 1, fx.run.screen.entry_count) << c.name << ": the prompt is not recorded";
  }
}

TEST(Pager, ClosingPromptRingsForEnterAndLeavesOnlyWithEnd) {
  RunFixture fx("S");
  fx.run.screen.last_page = true;
  // Enter and PgDn ring because nothing comes after the last page, 'x' is ignored without a bell,
  // and 'E' leaves. On END page_prompt returns normally here with abandoned set, while a line
  // output that meets END throws ReportAbandoned.
  fx.press({key::kEnter, key::kPgDn, 'x', 'E'});
  report::page_prompt(fx.run);
  EXPECT_EQ(2, fx.backend.bells);
  EXPECT_EQ(4u, fx.backend.screens.size());
  EXPECT_EQ(1, fx.record.abandoned);
}

// Page 1 holds every kind of entry; pages 2 and 3 plain lines. At the third
// prompt the user pages back to the first page and forward past the newest.
TEST(Pager, PagingBackAndForthShowsTheStoredPagesAgain) {
  RunFixture fx("S");
  fx.press({key::kPgDn, key::kPgDn,                 // the first two prompts
            key::kPgUp, key::kPgUp, key::kPgUp,     // page 2, page 1, bell
            key::kPgDn, key::kPgDn, key::kPgDn});   // page 2, page 3, go on
  const int kHeading = report_testing::kHeadingColour;
  const int kText = report_testing::kTextColour;
  struct Row {
    std::string shown;
    int attr;
  };
  // Collects what each row of page 1 must show when it is drawn again, so that element r - 2
  // belongs to row r.
  std::vector<Row> page1;
  report::print_text_line(fx.run, LineKind::kPassage, "plain", 8);
  page1.push_back({"  plain", kText});
  fx.run.passage.highlight_mode = 1;
  report::print_text_line(fx.run, LineKind::kPassage, "HEADING", 6);
  page1.push_back({"HEADING", kHeading});
  report::blank_lines(fx.run, 1);
  page1.push_back({"", kText});
  // The first showing uses the text passed in here. Only when the page is drawn again must the
  // pager turn the coded bytes into the same words itself, so screens 4 and 5 are the real check
  // of the coded entries.
  passage_line(fx, coded(report::LineEntry::Kind::kCodedLine, {1, 128, 129, 0}), "Your life");
  page1.push_back({"Your life", kText});
  passage_line(fx, coded(report::LineEntry::Kind::kCodedHighlighted, {128, 0}), "your");
  page1.push_back({"your", kHeading});
  const std::initializer_list<int> dear_first = {'D', 'e', 'a', 'r', ' ', '/', '1', 'x', 'x', 'x', 'x', 'x', 'x', 0};
  passage_line(fx, coded(report::LineEntry::Kind::kCodedLine, dear_first), "Dear John");
  page1.push_back({"Dear John", kText});
  // The bytes are the same as in the line before; the entry kind alone makes "/1" come out as Mary
  // instead of John.
  passage_line(fx, coded(report::LineEntry::Kind::kCodedSwapped, dear_first), "Dear Mary");
  page1.push_back({"Dear Mary", kText});
  // Fills the page to exactly 21 lines, so that the first prompt falls between this page and b1.
  for (int i = static_cast<int>(page1.size()) + 1; i <= 21; ++i) {
    report::print_text_line(fx.run, LineKind::kPassage, "a" + std::to_string(i), 6);
    page1.push_back({"a" + std::to_string(i), kText});
  }
  text_lines(fx, 21, "b");
  text_lines(fx, 3, "c");
  // The stored page must take its names from its own entries, not from this offset, and the offset
  // must be 4 again once paging is over. Otherwise the rest of the interrupted passage would swap
  // its names.
  fx.run.passage.name_set_offset = 4;  // the interrupted passage's names
  fx.run.passage.line_kind = 8;        // a section: always a new page
  report::print_text_line(fx.run, LineKind::kPassage, "d1", 6);

  const auto& screens = fx.backend.screens;
  // Screens 0 to 2 are the three prompts at their first wait. The later keys then show page 2 (3),
  // page 1 (4), page 1 again after the bell (5), page 2 (6) and page 3 (7); the last PgDn leaves
  // the prompt.
  ASSERT_EQ(8u, screens.size());
  EXPECT_EQ(kBack, prompt_at(screens[1], 8, kBack.size())) << "second prompt, entry count 44";
  EXPECT_EQ("c1", RunFixture::text_row(screens[2], 2));

  auto expect_page_b = [&](const ScreenModel& s, const char* when) {
    for (int r = 2; r <= 22; ++r) EXPECT_EQ("b" + std::to_string(r - 1), RunFixture::text_row(s, r)) << when;
    EXPECT_EQ(kBack, prompt_at(s, 8, kBack.size())) << when;
  };
  expect_page_b(screens[3], "first PgUp");
  for (const int shown : {4, 5}) {
    const ScreenModel& s = screens[static_cast<std::size_t>(shown)];
    for (int r = 2; r <= 22; ++r) {
      const Row& want = page1[static_cast<std::size_t>(r - 2)];
      EXPECT_EQ(want.shown, RunFixture::text_row(s, r)) << "screen " << shown << " row " << r;
      EXPECT_EQ(want.attr, s.at(r, 7).attr) << "screen " << shown << " row " << r;
    }
    EXPECT_EQ(kMorePgdn, prompt_at(s, 20, kMorePgdn.size())) << "page 1 ends at entry 22";
  }
  EXPECT_EQ(1, fx.backend.bells) << "no page before the first";
  expect_page_b(screens[6], "PgDn to page 2");
  EXPECT_EQ("c1", RunFixture::text_row(screens[7], 2));
  EXPECT_EQ("c3", RunFixture::text_row(screens[7], 4));
  // Page 3 has three lines, so the rows below them must be cleared of the longer page shown
  // before.
  EXPECT_EQ("", RunFixture::text_row(screens[7], 5));

  // The report goes on where it was, on a cleared page.
  EXPECT_EQ("d1", fx.text_row(2));
  for (int r = 3; r <= 22; ++r) EXPECT_EQ("", fx.text_row(r)) << "row " << r;
  EXPECT_EQ(4, fx.run.passage.name_set_offset);
  EXPECT_FALSE(fx.run.screen.showing_again);
  const std::vector<std::string> entries = fx.entries();
  // 21 + 1 + 21 + 1 + 3 + 1 + 1 = 49: the lines of three pages, each followed by its mark, and
  // then d1. Paging back and forth adds no entries.
  ASSERT_EQ(49u, entries.size());
  EXPECT_EQ("%", entries[47]);
  EXPECT_EQ("d1", entries[48]);
  EXPECT_EQ("@HEADING", entries[1]);
  EXPECT_EQ("", entries[2]);
}

// Only an entry that is "%" alone marks a page; a stored line that begins with
// "%" is text, shown again as written, both when paging back and forth.
TEST(Pager, APlainLineBeginningWithPercentIsNoPageMarker) {
  RunFixture fx("S");
  // The "%" line stands in the middle of the page. If it were taken for a page mark, the page
  // would start or stop there and the rows around it would differ.
  auto page_lines = [&](const std::string& prefix, int percent_line) {
    for (int i = 1; i <= 21; ++i) {
      const std::string text = (i == percent_line ? "%" : "") + prefix + std::to_string(i);
      report::print_text_line(fx.run, LineKind::kPassage, text, 6);
    }
  };
  fx.press({key::kPgDn});
  page_lines("a", 10);
  page_lines("b", 5);  // the first prompt comes before b1
  fx.press({key::kPgUp, key::kPgDn, key::kPgDn});
  // The second page is full but no further line follows, so its prompt is called for directly.
  report::page_prompt(fx.run);

  const auto& screens = fx.backend.screens;
  ASSERT_EQ(4u, screens.size());
  for (int r = 2; r <= 22; ++r) {
    const int i = r - 1;
    EXPECT_EQ((i == 10 ? "%a" : "a") + std::to_string(i), RunFixture::text_row(screens[2], r)) << "PgUp, row " << r;
    EXPECT_EQ((i == 5 ? "%b" : "b") + std::to_string(i), RunFixture::text_row(screens[3], r)) << "PgDn, row " << r;
  }
  EXPECT_EQ(kBack, prompt_at(screens[3], 8, kBack.size()));
  EXPECT_EQ(0, fx.backend.bells);
}

TEST(Pager, ClosingPromptPagesBackAndRingsAtTheNewestPage) {
  RunFixture fx("S");
  fx.press({key::kPgDn});
  text_lines(fx, 42, "line ");
  fx.run.screen.last_page = true;
  // PgUp shows page 1 and the first PgDn returns to the newest page. The second PgDn has nowhere
  // to go and rings instead of leaving, as it would at an ordinary prompt, so 'e' is needed to
  // end.
  fx.press({key::kPgUp, key::kPgDn, key::kPgDn, 'e'});
  report::page_prompt(fx.run);

  const auto& screens = fx.backend.screens;
  ASSERT_EQ(5u, screens.size());
  EXPECT_EQ(kLastPage, prompt_at(screens[1], 17, kLastPage.size()));
  EXPECT_EQ("line 1", RunFixture::text_row(screens[2], 2));
  // A page shown again gets the prompt that fits its own place in the buffer, so the closing text
  // returns only with the newest page.
  EXPECT_EQ(kMorePgdn, prompt_at(screens[2], 20, kMorePgdn.size()));
  EXPECT_EQ("line 22", RunFixture::text_row(screens[3], 2));
  EXPECT_EQ(kLastPage, prompt_at(screens[3], 17, kLastPage.size()));
  EXPECT_EQ(1, fx.backend.bells) << "PgDn past the newest page at the closing prompt";
  EXPECT_EQ(1, fx.record.abandoned);
}

TEST(Pager, EndWhilePagingAbandonsTheReport) {
  RunFixture fx("S");
  fx.press({key::kPgDn, key::kPgUp, 'E'});
  text_lines(fx, 42, "line ");
  EXPECT_THROW(report::print_text_line(fx.run, LineKind::kPassage, "line 43", 6), report::ReportAbandoned);
  EXPECT_EQ(1, fx.record.abandoned);
  EXPECT_EQ("line 1", RunFixture::text_row(fx.backend.screens[2], 2));
  EXPECT_EQ("", fx.text_row(2));
  // The state for showing stored pages must be left even when the report ends in the middle of
  // paging.
  EXPECT_FALSE(fx.run.screen.showing_again);
}

// PgUp pages back only from an entry count of 27 on: at 26 it rings even
// though a short page lies before the current one.
TEST(Pager, PagingBackStartsAtEntryCountTwentySeven) {
  struct Case {
    int entry_count;  // at the second prompt
    std::vector<int> keys;
    int bells;
    const char* row2_after_pgup;
  };
  // At 27, PgUp shows the first page, so one PgDn is needed to come back and another to leave. At
  // 26 the page never changed, and a single PgDn leaves.
  const Case kCases[] = {
      {26, {key::kPgUp, key::kPgDn}, 1, "b1"},
      {27, {key::kPgUp, key::kPgDn, key::kPgDn}, 0, "a1"},
  };
  for (const Case& c : kCases) {
    RunFixture fx("S");
    text_lines(fx, 5, "a");
    fx.press({key::kPgDn});
    report::page_prompt(fx.run);  // "%" at 6
    // The entry count at the second prompt is 5 lines + 1 mark + n lines + 1 mark, so n is the
    // count less 7: 19 lines for 26 and 20 for 27.
    text_lines(fx, c.entry_count - 7, "b");
    for (int k : c.keys) fx.press({k});
    report::page_prompt(fx.run);
    const std::string name = "entry count " + std::to_string(c.entry_count);
    ASSERT_EQ(1u + c.keys.size(), fx.backend.screens.size()) << name;
    EXPECT_EQ(c.bells, fx.backend.bells) << name;
    EXPECT_EQ(c.row2_after_pgup, RunFixture::text_row(fx.backend.screens[2], 2)) << name;
    // Neither the bell nor the paging may add an entry.
    EXPECT_EQ(c.entry_count, fx.run.screen.entry_count) << name;
    EXPECT_EQ(0, fx.record.abandoned) << name;
  }
}

// Paging back to a page offers PgUp only when the page mark that closes it
// comes after entry 26.
TEST(Pager, PagingBackOffersPgUpFromAClosingMarkAtEntryTwentySeven) {
  struct Case {
    int closing_mark;
    const std::string& prompt;
    int column;
  };
  const Case kCases[] = {
      {26, kMorePgdn, 20},
      {27, kBack, 8},
  };
  for (const Case& c : kCases) {
    RunFixture fx("S");
    fx.press({key::kPgDn, key::kPgDn});
    text_lines(fx, 4, "a");
    report::page_prompt(fx.run);  // a page mark at 5
    // The b lines start at entry 6, so 20 of them put the mark at 26 and 21 put it at 27.
    text_lines(fx, c.closing_mark - 6, "b");
    report::page_prompt(fx.run);  // ... and at the closing mark
    // page_prompt starts the line count anew. If it did not, these three lines would raise a
    // prompt of their own and there would be more than five screens.
    text_lines(fx, 3, "c");
    fx.press({key::kPgUp, key::kPgDn, key::kPgDn});
    report::page_prompt(fx.run);

    const std::string name = "closing mark at " + std::to_string(c.closing_mark);
    const auto& screens = fx.backend.screens;
    ASSERT_EQ(5u, screens.size()) << name;
    EXPECT_EQ("b1", RunFixture::text_row(screens[3], 2)) << name;
    // Line bN is on row N + 1: b20 on row 21 for mark 26, b21 on row 22 for mark 27.
    EXPECT_EQ("b" + std::to_string(c.closing_mark - 6), RunFixture::text_row(screens[3], c.closing_mark - 5)) << name;
    EXPECT_EQ(c.prompt, prompt_at(screens[3], c.column, c.prompt.size())) << name;
    EXPECT_EQ("c1", RunFixture::text_row(screens[4], 2)) << name;
    EXPECT_EQ(kBack, prompt_at(screens[4], 8, kBack.size())) << name;
    EXPECT_EQ(0, fx.backend.bells) << name;
  }
}

// An empty page (a prompt right after a prompt, as when a section passage
// follows the banner's prompt) is shown empty; a first page without a marker
// before it has no previous page.
TEST(Pager, PagingOverAnEmptyPageAndPastTheFirstEntry) {
  {
    RunFixture fx("S");
    fx.press({key::kPgDn});
    text_lines(fx, 42, "line ");
    fx.press({key::kPgDn});
    report::page_prompt(fx.run);  // "%" at 44
    fx.press({key::kPgUp, key::kPgDn, key::kPgDn});
    fx.run.passage.line_kind = 8;
    // The section kind asks for a new page although the current one is still empty, so two marks
    // follow each other and the page between them has no entries.
    report::print_text_line(fx.run, LineKind::kPassage, "next", 6);  // "%" at 45, then "next"

    const auto& screens = fx.backend.screens;
    ASSERT_EQ(5u, screens.size());
    EXPECT_EQ("line 22", RunFixture::text_row(screens[3], 2));
    for (int r = 2; r <= 22; ++r) EXPECT_EQ("", RunFixture::text_row(screens[4], r)) << "empty page, row " << r;
    EXPECT_EQ(kBack, prompt_at(screens[4], 8, kBack.size()));
    EXPECT_EQ("next", fx.text_row(2));
    EXPECT_EQ(46, fx.run.screen.entry_count);
  }
  {
    RunFixture fx("S");
    // The mark will be entry 31, past the limit of 27, so PgUp is allowed by count. It still
    // rings, because the search back finds no earlier page.
    for (int i = 0; i < 30; ++i) report::append_entry(fx.run.screen, RunFixture::text_entry("x"));
    fx.press({key::kPgUp, key::kPgDn});
    report::page_prompt(fx.run);
    EXPECT_EQ(1, fx.backend.bells);
    EXPECT_EQ(0, fx.record.abandoned);
  }
}

// The screen side of the keep rules: which line kinds start a new page.
TEST(Pager, KeepRulesOnTheScreen) {
  struct Case {
    int line_kind;
    int lines_before;
    int keep_rules_on;
    bool new_page;
  };
  // Kinds 40 and 4 stay on the page after 16 lines, when five rows are left, and move on after 17,
  // when four are left. Kinds 8, 11, 13 and 15 start a new page wherever they come, 11 even on an
  // empty one. With the rules off, neither sort does.
  const Case kCases[] = {
      {40, 16, 1, false}, {40, 17, 1, true}, {4, 16, 1, false}, {4, 17, 1, true},
      {8, 2, 1, true},    {11, 0, 1, true},  {13, 5, 1, true},  {15, 20, 1, true},
      {1, 20, 1, false},  {5, 20, 1, false}, {40, 17, 0, false}, {8, 2, 0, false},
  };
  for (const Case& c : kCases) {
    RunFixture fx("S");
    fx.run.keep_rules_on = c.keep_rules_on;
    // The key is used only where a page turn is expected; in the other cases it stays in the
    // queue.
    fx.press({key::kPgDn});
    text_lines(fx, c.lines_before, "line ");
    fx.run.passage.line_kind = c.line_kind;
    report::print_text_line(fx.run, LineKind::kPassage, "this", 6);
    const std::string name = "kind " + std::to_string(c.line_kind) + " after " +
                             std::to_string(c.lines_before) + " lines, keep rules " +
                             std::to_string(c.keep_rules_on);
    EXPECT_EQ(c.new_page ? 1u : 0u, fx.backend.screens.size()) << name;
    EXPECT_EQ(c.new_page ? 1 : c.lines_before + 1, fx.run.screen.screen_line_count) << name;
    EXPECT_EQ(c.new_page ? "this" : "line 1", fx.text_row(2)) << name;
    // The line kind is used up by one line, whether or not it turned the page, so the next line is
    // not tested against it again.
    if (c.keep_rules_on == 1) {
      EXPECT_EQ(0, fx.run.passage.line_kind) << name;
    }
  }
}

// The lines are counted as on the screen but not shown or recorded, so the prompts come at the
// same places over an empty text area.
TEST(Pager, FDeviceShowsNoLinesButPromptsEveryTwentyFirst) {
  RunFixture fx("F");
  fx.press({key::kEnter, key::kEnter});
  text_lines(fx, 43, "line ");
  ASSERT_EQ(2u, fx.backend.screens.size()) << "prompts before lines 22 and 43";
  for (int r = 2; r <= 22; ++r) EXPECT_EQ("", RunFixture::text_row(fx.backend.screens[1], r)) << "row " << r;
  EXPECT_EQ(kMoreEnter, prompt_at(fx.backend.screens[0], 20, kMoreEnter.size()));
  EXPECT_EQ(0, fx.run.screen.entry_count - 2) << "only the page markers are recorded";
}

TEST(Pager, WriteAtCursorOneShotFlags) {
  struct Case {
    bool no_record;
    bool no_advance;
    int highlight_mode;
    const char* recorded;  // nullptr: nothing recorded
    int column_after;
  };
  // The column moves from 20 to 23, the length of "abc", unless no_advance holds it. Highlighting
  // changes the stored entry by an "@" but not the colour of the write, which comes from
  // current_colour.
  const Case kCases[] = {
      {false, false, 0, "abc", 23},
      {false, false, 1, "@abc", 23},
      {true, false, 0, nullptr, 23},
      {false, true, 1, "@abc", 20},
      {true, true, 0, nullptr, 20},
  };
  for (const Case& c : kCases) {
    RunFixture fx("S");
    report::ScreenState& screen = fx.run.screen;
    screen.current_row = 5;
    screen.current_column = 20;
    screen.current_colour = 0x4F;
    screen.no_record = c.no_record;
    screen.no_advance = c.no_advance;
    fx.run.passage.highlight_mode = c.highlight_mode;
    report::write_at_cursor(fx.run, "abc");
    const std::string name = std::string("no_record ") + (c.no_record ? "1" : "0") + " no_advance " +
                             (c.no_advance ? "1" : "0") + " highlight " + std::to_string(c.highlight_mode);
    EXPECT_EQ("abc", fx.console.model().row_text(5).substr(19, 3)) << name;
    EXPECT_EQ(0x4F, fx.console.model().at(5, 20).attr) << name;
    EXPECT_EQ(c.recorded ? std::vector<std::string>{c.recorded} : std::vector<std::string>{}, fx.entries())
        << name;
    EXPECT_EQ(c.column_after, screen.current_column) << name;
    EXPECT_EQ(5, screen.current_row) << name;
    EXPECT_FALSE(screen.no_record || screen.no_advance) << name << ": the flags serve one write";
  }
}

// On the text rows a write shows its characters up to column 79 only: the
// frame, the next rows, the divider and the prompt row stay as they were. The
// column still moves on by the whole text and the line buffer keeps it whole;
// paging back shows the same cut, and paper gets the whole line.
TEST(Pager, TextRowsShowWritesUpToColumn79) {
  struct Case {
    int row;
    int column;
    std::size_t length;
    std::size_t shown;
  };
  // The characters shown are 79 - column + 1, and at least 0: 73 from column 7, 71 from column 9,
  // one from column 79 and none from column 80.
  const Case kCases[] = {
      {5, 7, 73, 73},
      {5, 7, 74, 73},
      {9, 9, 100, 71},
      {22, 7, 100000, 73},  // a huge name: rows 23 to 25 keep the divider, prompt and frame
      {2, 79, 5, 1},
      {2, 80, 5, 0},
  };
  for (const Case& c : kCases) {
    RunFixture fx("S");
    // The frame and divider are drawn first so that a write running over them would be noticed.
    console::draw_frame(fx.console, report_testing::kFrameColour, report_testing::kTextColour);
    report::move_divider(fx.run, 23, 23);
    const ScreenModel before = fx.console.model();
    std::string text(c.length, 'x');
    // A changing digit at every tenth place makes a shifted or wrapped piece of the text differ
    // from the right one, which a row of equal characters would hide.
    for (std::size_t i = 0; i < text.size(); i += 10) text[i] = static_cast<char>('0' + i / 10 % 10);
    report::ScreenState& screen = fx.run.screen;
    screen.current_row = c.row;
    screen.current_column = c.column;
    report::write_at_cursor(fx.run, text);

    const std::string name = "row " + std::to_string(c.row) + " column " + std::to_string(c.column) + ", " +
                             std::to_string(c.length) + " characters";
    ScreenModel want = before;
    for (std::size_t i = 0; i < c.shown; ++i) {
      want.at(c.row, c.column + static_cast<int>(i)).ch = static_cast<unsigned char>(text[i]);
    }
    // Comparing every row with the earlier picture plus the shown characters also catches text
    // that spills into another row.
    for (int r = 1; r <= kRows; ++r) EXPECT_EQ(want.row_text(r), fx.console.model().row_text(r)) << name << ", row " << r;
    EXPECT_EQ(c.column + static_cast<int>(c.length), screen.current_column) << name;
    EXPECT_EQ(std::vector<std::string>{text}, fx.entries()) << name;
  }

  // Paging back shows the stored line with the same cut.
  RunFixture fx("S");
  console::draw_frame(fx.console, report_testing::kFrameColour, report_testing::kTextColour);
  const std::string long_line(100, 'y');
  fx.press({key::kPgDn, key::kPgUp, key::kPgDn, key::kPgDn});
  report::print_text_line(fx.run, LineKind::kPassage, long_line, 6);
  text_lines(fx, 41, "line ");
  report::page_prompt(fx.run);
  ASSERT_EQ(4u, fx.backend.screens.size());
  // Index 6 is column 7, so the rest of the row is the 73 characters shown and the frame at column
  // 80.
  EXPECT_EQ(std::string(73, 'y') + "\xBA", fx.backend.screens[2].row_text(2).substr(6));

  RunFixture paper("P");
  report::print_text_line(paper.run, LineKind::kPassage, long_line, 6);
  EXPECT_EQ(std::vector<std::string>{"     " + long_line}, paper.printed_lines());
}

TEST(Pager, MoveDividerDrawsAndRemovesTheDivider) {
  RunFixture fx("S");
  fx.run.screen.current_row = 9;
  fx.run.screen.current_column = 30;
  // This is a reference to the live model, so the later checks see what each move_divider call
  // changed.
  const ScreenModel& m = fx.console.model();

  report::move_divider(fx.run, 23, 23);
  EXPECT_EQ('\xC7' + std::string(78, '\xC4') + '\xB6', m.row_text(23));
  for (int c : {1, 2, 79, 80}) EXPECT_EQ(report_testing::kFrameColour, m.at(23, c).attr) << "column " << c;
  EXPECT_EQ(23, fx.run.screen.divider_row);

  // A new divider row of 0 means no divider. The old row gets its side frame back, and the blanks
  // between return to the text colour, so text written there later does not stand on the frame's
  // colour.
  report::move_divider(fx.run, 23, 0);
  EXPECT_EQ('\xBA' + std::string(78, ' ') + '\xBA', m.row_text(23));
  EXPECT_EQ(report_testing::kFrameColour, m.at(23, 1).attr);
  EXPECT_EQ(report_testing::kTextColour, m.at(23, 2).attr);
  EXPECT_EQ(report_testing::kFrameColour, m.at(23, 80).attr);
  EXPECT_EQ(0, fx.run.screen.divider_row);

  EXPECT_EQ(9, fx.run.screen.current_row);
  EXPECT_EQ(30, fx.run.screen.current_column);
  EXPECT_EQ(0, fx.run.screen.entry_count) << "the frame is not recorded";
}

TEST(Pager, StartValuesOfTheOutputState) {
  RunFixture fx("P");
  // The line count starts from the number before the slash, 7 here, and the leading blank does no
  // harm. Entry count and page number are set to other values first, to show that start_output
  // resets them.
  fx.record.top_margin = " 7/3";
  fx.run.screen.entry_count = 5;
  fx.run.paper.page_number = 4;
  report::start_output(fx.run);
  const report::ScreenState& s = fx.run.screen;
  EXPECT_EQ(report_testing::kHeadingColour, s.colours.heading);
  EXPECT_EQ(report_testing::kFrameColour, s.colours.frame);
  EXPECT_EQ(report_testing::kPromptColour, s.colours.prompt);
  EXPECT_EQ(report_testing::kTextColour, s.current_colour);
  // A page mark stands at index 0, ahead of the first line, and is not counted as an entry.
  EXPECT_EQ("%", RunFixture::written(s.line_buffer.at(0)));
  EXPECT_EQ(0, s.entry_count);
  EXPECT_EQ(0, s.screen_line_count);
  EXPECT_FALSE(s.last_page);
  EXPECT_EQ(7, fx.run.paper.line_count);
  EXPECT_EQ(1, fx.run.paper.page_number);
}

// The line buffer holds any number of entries; paging still finds its pages.
TEST(Pager, LineBufferGrowsPastSevenHundredEntries) {
  RunFixture fx("S");
  for (int i = 0; i < 40; ++i) fx.press({key::kPgDn});
  text_lines(fx, 21 * 38, "line ");
  // 38 full pages need 37 prompts between them, so 798 lines and 37 marks make 835 entries.
  EXPECT_EQ(21 * 38 + 37, fx.run.screen.entry_count);
  EXPECT_EQ("line 798", fx.entries().back());
  // Three of the 40 queued keys are left over and would be taken before the PgUp.
  fx.backend.keys.clear();
  fx.press({key::kPgUp, 'e'});
  report::page_prompt(fx.run);
  EXPECT_EQ("line 757", RunFixture::text_row(fx.backend.screens.back(), 2));
}

}  // namespace

}  // namespace affinity
