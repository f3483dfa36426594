/*
 * Checks how report lines become printed pages: the count that ends a page, the empty lines and
 * footer that close it, the keep rules, and the key prompts that interrupt printing. Each test
 * builds a fresh fixture, sets counts, line kinds or page settings directly, sends lines through
 * the layout or the page sink, and compares the collected output with pages composed from the list
 * helpers below. The line count is the state to watch: it starts at 4, the fixture's top margin,
 * but restarts at 0 after a page end, whose margin lines are not counted. Scripted keys must be
 * queued before the line that causes a prompt.
 */
#include "report/paper.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "report/layout.h"
#include "report/pager.h"
#include "report/run_fixture.h"

namespace affinity {

namespace {

using report_testing::at_column;
using report_testing::RunFixture;
namespace key = key;
using Lines = std::vector<std::string>;

const std::string kStopMessage = " Press ESC to STOP Printer ";
const std::string kInsertPaper = " Insert paper and press ENTER to continue ";

// The 35 blanks put the first dash in column 36, so page 1's footer fills columns 36 to 40.
std::string footer(int page) { return std::string(35, ' ') + "- " + std::to_string(page) + " -"; }
// The footer of a page and its form feed.
Lines page_end(int page) { return {footer(page), "\f"}; }
// The count must not be negative: the cast would turn it into a huge size and the vector would
// throw. Cases whose count has passed the fill limit therefore expect a bare page_end instead.
Lines empties(int count) { return Lines(static_cast<std::size_t>(count), ""); }
// The left list is taken by value and extended, so a chain of + leaves named lists such as `own`
// unchanged.
Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The printed pages, each ending with its form feed (not included).
std::vector<Lines> pages(const RunFixture& fx) {
  // One page is open from the start, so whatever follows the last form feed, even nothing, is the
  // last element. The number of form feeds is thus the size minus one.
  std::vector<Lines> out(1);
  for (const std::string& line : fx.printed_lines()) {
    if (line == "\f") {
      out.emplace_back();
    } else {
      out.back().push_back(line);
    }
  }
  return out;
}

// Lines go through the layout call, so any of them may end a page, wait for a key or throw. With
// keep rules on, a line kind set beforehand affects only the first line, which resets it to 0.
void text_lines(RunFixture& fx, int first, int last) {
  for (int i = first; i <= last; ++i) report::print_text_line(fx.run, LineKind::kPassage, "L" + std::to_string(i), 6);
}
Lines printed_text(int first, int last) {
  Lines out;
  for (int i = first; i <= last; ++i) out.push_back(at_column("L" + std::to_string(i), 6));
  return out;
}

TEST(Paper, FullPagesTakeFiftySixCountedLinesAndAFooter) {
  RunFixture fx("P");
  // The first page starts counted at the top margin (the banner prints it).
  text_lines(fx, 1, 165);
  // 165 lines split as 52 + 56 + 56 + 1. Page 1 holds four fewer because its count began at 4; it
  // ends only when L53 arrives, not when L52 brings the count to 56.
  const std::vector<Lines> p = pages(fx);
  ASSERT_EQ(4u, p.size());
  EXPECT_EQ(printed_text(1, 52) + empties(5) + Lines{footer(1)}, p[0]);
  EXPECT_EQ(empties(4) + printed_text(53, 108) + empties(5) + Lines{footer(2)}, p[1]);
  EXPECT_EQ(empties(4) + printed_text(109, 164) + empties(5) + Lines{footer(3)}, p[2]);
  EXPECT_EQ(66u, p[2].size());
  EXPECT_EQ(empties(4) + printed_text(165, 165), p[3]);
  EXPECT_EQ(4, fx.run.paper.page_number);
  EXPECT_EQ(1, fx.run.paper.line_count);
}

TEST(Paper, ShortPageLengthAddsNoLinesBeforeTheFooter) {
  RunFixture fx("P");
  fx.record.page_length = "60";
  // The fill would be 60 - 5 - 56 = -1 lines, which must come out as none.
  fx.run.paper.line_count = 56;
  text_lines(fx, 1, 1);
  EXPECT_EQ((page_end(1) + empties(4) + printed_text(1, 1)), fx.printed_lines());
}

// A top margin past what an int holds starts the count at the largest int
// (its value saturates): the next line still ends the page, with no empty
// lines before the footer on a page length shorter than the count.
TEST(Paper, CountStartedAtTheLargestIntEndsThePage) {
  struct Case {
    const char* name;
    int line_kind;
    int count_before;
  };
  const int kMax = std::numeric_limits<int>::max();
  const Case kCases[] = {
      {"plain line at the largest int", 0, kMax},
      {"plain line just below it", 0, kMax - 1},
      {"section line at the largest int", 8, kMax},
      {"section line a few below it", 8, kMax - 3},
  };
  for (const Case& c : kCases) {
    RunFixture fx("P");
    // With page length and top margin both 0 there is no fill on either side of the footer, so the
    // output is exactly footer, form feed and the line.
    fx.record.page_length = "0";
    fx.record.top_margin = "0";
    fx.run.paper.line_count = c.count_before;
    fx.run.passage.line_kind = c.line_kind;
    text_lines(fx, 1, 1);
    EXPECT_EQ(page_end(1) + printed_text(1, 1), fx.printed_lines()) << c.name;
    EXPECT_EQ(2, fx.run.paper.page_number) << c.name;
  }
}

// The printer side of the keep rules: a line of a kind whose limit the count
// passes ends the page before it; blank-line kinds are then dropped.
TEST(Paper, KeepRulesEndThePageEarly) {
  struct Case {
    const char* name;
    int line_kind;
    int count_before;
    bool breaks;
    // Rows that leave this out run with the keep rules on.
    int keep_rules_on = 1;
  };
  const Case kCases[] = {
      {"heading counted 53 stays", 40, 52, false},
      {"heading counted 54 moves", 40, 53, true},
      {"heading with keep rules off", 40, 53, false, 0},
      {"3 blank lines counted from 54", 3, 53, false},
      {"3 blank lines counted from 55", 3, 54, true},
      {"2 blank lines counted from 56", 2, 55, true},
      {"1 blank line counted 56", 1, 55, false},
      {"1 blank line counted 57", 1, 56, true},
      {"separator counted 54", 4, 53, true},
      {"section 1 counted 49", 8, 48, false},
      {"section 1 counted 50", 8, 49, true},
      {"section 2 counted 47", 11, 46, true},
      {"section 3 counted 45", 13, 44, true},
      {"section 4 counted 43", 15, 42, true},
      {"section 4 counted 42", 15, 41, false},
      {"after a separator", 5, 55, false},
  };
  for (const Case& c : kCases) {
    RunFixture fx("P");
    fx.run.keep_rules_on = c.keep_rules_on;
    fx.run.paper.line_count = c.count_before;
    fx.run.passage.line_kind = c.line_kind;
    const bool blank_kind = c.line_kind >= 1 && c.line_kind <= 4;
    // Kinds 1 to 3 equal their number of blank lines, while kind 4 asks for 2; every other kind is
    // tested with one text line.
    const int lines = blank_kind ? (c.line_kind == 4 ? 2 : c.line_kind) : 1;
    Lines own;
    if (blank_kind) {
      report::blank_lines(fx.run, lines);
      own = empties(lines);
    } else {
      report::print_text_line(fx.run, LineKind::kPassage, "LINE", 6);
      own = {at_column("LINE", 6)};
    }

    Lines want = own;
    int count_after = c.count_before + lines;
    if (c.breaks) {
      // The fill brings the sheet to 66 lines. A heading at count 53 gets 66 - 5 - 53 = 8 empty
      // lines: 4 margin + 53 + 8 + 1 footer = 66.
      want = empties(66 - 5 - c.count_before) + page_end(1) + empties(4);
      // Blank lines that cause a break are dropped, leaving the new page at 0; a text line is
      // printed there and counts as 1.
      count_after = 0;
      if (!blank_kind) {
        want = want + own;
        count_after = 1;
      }
    }
    EXPECT_EQ(want, fx.printed_lines()) << c.name;
    EXPECT_EQ(count_after, fx.run.paper.line_count) << c.name;
    EXPECT_EQ(c.breaks ? 2 : 1, fx.run.paper.page_number) << c.name;
    // The kind is used up by the line it was set for, or it would act again on the next one. The
    // row with keep rules off makes no claim about it.
    if (c.keep_rules_on == 1) {
      EXPECT_EQ(0, fx.run.passage.line_kind) << c.name;
    }
  }
}

// The fill is 66 - 5 - count: 21 lines at 40, none at 61, and still none at 70, where the result
// is negative. The screen's sink prints nothing at a page end.
TEST(Paper, EndPrintedPageFillsToTheFooter) {
  struct Case {
    const char* device;
    int count;
    Lines want;
  };
  const Case kCases[] = {
      {"P", 40, empties(21) + page_end(1)},  // 4 + 40 + 21 + 1 = 66
      {"P", 61, page_end(1)},
      {"P", 70, page_end(1)},
      {"S", 40, {}},
  };
  for (const Case& c : kCases) {
    RunFixture fx(c.device);
    fx.run.paper.line_count = c.count;
    fx.run.sink().end_page(fx.run);
    EXPECT_EQ(c.want, fx.printed_lines()) << c.device << " count " << c.count;
  }
}

TEST(Paper, SingleSheetsAskForPaperAfterEveryPageButTheLast) {
  RunFixture fx("P");
  fx.record.paper_feed = "S";
  fx.run.paper.line_count = 56;
  // Esc and x must be ignored at the sheet prompt, so three keys give three blocking reads, and
  // the bell is expected once rather than once per read.
  fx.press({key::kEsc, 'x', key::kEnter});
  text_lines(fx, 1, 1);

  ASSERT_EQ(3u, fx.backend.screens.size()) << "only Enter leaves the sheet prompt";
  EXPECT_EQ(kInsertPaper, fx.backend.screens[0].row_text(24).substr(19, kInsertPaper.size()));
  EXPECT_EQ(1, fx.backend.bells);
  EXPECT_EQ(empties(5) + page_end(1) + empties(4) + printed_text(1, 1), fx.printed_lines());
  // Once the paper is confirmed, the stop message must be back on row 24: 24 blanks, 27 characters
  // and 27 blanks fill the 78 columns inside the frame. Its first character is at column 26, where
  // the colour is read.
  const std::string row24 = fx.console.model().row_text(24);
  EXPECT_EQ(std::string(24, ' ') + kStopMessage + std::string(27, ' '), row24.substr(1, 78));
  EXPECT_EQ(report_testing::kPromptColour, fx.console.model().at(24, 26).attr);
  EXPECT_EQ(kHiddenCursorRow, fx.console.model().cursor_row);

  // A keep rule's page end asks too; the last page does not.
  fx.run.paper.line_count = 53;
  fx.run.passage.line_kind = 40;
  // One key is queued for the one prompt expected. Any further prompt would find the script empty
  // and throw.
  fx.press({key::kEnter});
  text_lines(fx, 2, 2);
  EXPECT_EQ(4u, fx.backend.screens.size());
  // Marking the page as final before ending it is what suppresses the prompt; the footer and form
  // feed are still printed.
  fx.run.paper.final_page = true;
  fx.run.sink().end_page(fx.run);
  EXPECT_EQ(4u, fx.backend.screens.size());
  EXPECT_EQ(3u, pages(fx).size() - 1) << "three form feeds";
}

TEST(Paper, EscWhilePrinting) {
  struct Case {
    const char* name;
    int polled;  // the key the third poll finds
    std::vector<int> keys;
    bool abandons;
    std::size_t reads;
  };
  const Case kCases[] = {
      {"other keys are dropped", 'x', {}, false, 0},
      {"Esc then Enter goes on", key::kEsc, {key::kEnter}, false, 1},
      {"PgUp does nothing at the stop prompt", key::kEsc, {key::kPgUp, 'x', key::kEnter}, false, 3},
      {"Esc then e ends the report", key::kEsc, {'e'}, true, 1},
      {"Esc then End ends the report", key::kEsc, {key::kEnd}, true, 1},
  };
  for (const Case& c : kCases) {
    RunFixture fx("P");
    fx.record.paper_feed = "S";  // the stopped sheet is the last: no paper prompt
    report::move_divider(fx.run, 23, 23);
    // Polls are numbered from 1, and the third falls before L3 is printed, so a report ended there
    // has printed only L1 and L2.
    fx.backend.polled_keys[3] = c.polled;
    for (int k : c.keys) fx.press({k});

    bool abandoned = false;
    // Only abandonment is caught. A read beyond the scripted keys throws a different type, which
    // escapes and fails the test.
    try {
      text_lines(fx, 1, 5);
    } catch (const report::ReportAbandoned&) {
      abandoned = true;
    }
    EXPECT_EQ(c.abandons, abandoned) << c.name;
    EXPECT_EQ(c.abandons ? 1 : 0, fx.record.abandoned) << c.name;
    // An ASSERT, because the first saved screen is read next; a mismatch leaves the whole test, so
    // later cases do not run.
    ASSERT_EQ(c.reads, fx.backend.screens.size()) << c.name;
    if (c.reads > 0) {
      const std::string prompt = " Press END to exit or ENTER for more... ";
      EXPECT_EQ(prompt, fx.backend.screens[0].row_text(24).substr(19, prompt.size())) << c.name;
    }
    EXPECT_FALSE(fx.run.screen.printer_stop) << c.name;
    const std::string row24 = fx.console.model().row_text(24);
    if (c.abandons) {
      // The sheet is finished: two lines were counted after the top margin's 4.
      EXPECT_EQ(printed_text(1, 2) + empties(66 - 5 - 6) + page_end(1), fx.printed_lines()) << c.name;
      EXPECT_TRUE(fx.run.paper.final_page) << c.name;
      EXPECT_EQ('\xBA' + std::string(78, ' ') + '\xBA', fx.console.model().row_text(23)) << c.name;
      EXPECT_EQ(std::string(78, ' '), row24.substr(1, 78)) << c.name;
    } else {
      EXPECT_EQ(printed_text(1, 5), fx.printed_lines()) << c.name;
      if (c.reads > 0) {
        EXPECT_EQ(kStopMessage, row24.substr(25, kStopMessage.size())) << c.name;
      }
    }
  }
}

TEST(Paper, OnlyThePrintersSinkPrints) {
  for (const char* device : {"S", "F", "P"}) {
    RunFixture fx(device);
    // The line is handed straight to the sink, bypassing the layout calls. Column 3 means two
    // blanks before the text, and the fixture's printer ends lines with a bare LF.
    fx.run.sink().take(fx.run, report::SinkLine(LineKind::kPassage, "x", 3));
    EXPECT_EQ(std::string(device) == "P" ? "  x\n" : "", fx.printed) << device;
  }
}

}  // namespace

}  // namespace affinity
