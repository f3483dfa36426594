/*
 * Checks headings, separators, blank lines and text lines by running them against a fixture and
 * reading back what each device code leaves behind. For "S" that is the console model and the
 * stored entries, for "P" the printed lines, and for "F" little more than the line count. The
 * table-driven tests build a new fixture for each case, because the calls move the line count, the
 * colour and the highlight state held in the run. Paper cases preset the line count, so a page
 * turn can be reached without printing a page first.
 */
#include "report/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/pager.h"
#include "report/run_fixture.h"
#include "textbase/decode.h"

namespace affinity {

namespace {

using report_testing::at_column;
using report_testing::RunFixture;
using Lines = std::vector<std::string>;

Lines empties(int count) { return Lines(static_cast<std::size_t>(count), ""); }
// Takes the left list by value and appends to it, so a chain of additions builds one expected
// printout. Both operands are standard library types, so argument-dependent lookup does not find
// this operator and it must stay visible from the tests' own namespace.
Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// The form feed stands as an element of its own in the expected lines, directly after the footer.
const std::string kPageEnd = "\f";
std::string footer(int page) { return at_column("- " + std::to_string(page) + " -", 36); }

void text_lines(RunFixture& fx, int count) {
  for (int i = 1; i <= count; ++i) report::print_text_line(fx.run, LineKind::kPassage, "line " + std::to_string(i), 6);
}

TEST(Layout, PersonHeadingOnTheScreen) {
  RunFixture fx("S");
  // The ten lines fill rows 2 to 11, so the heading's two blank rows are 12 and 13.
  text_lines(fx, 10);
  report::person_heading(fx.run, 0);

  EXPECT_EQ("", fx.text_row(12));
  EXPECT_EQ("", fx.text_row(13));
  EXPECT_EQ("      JOHN:", fx.text_row(14));
  EXPECT_EQ("", fx.text_row(15));
  // Text starts at screen column 7, and the six blanks before the name put its first letter in
  // column 13.
  EXPECT_EQ(report_testing::kHeadingColour, fx.console.model().at(14, 13).attr);
  // The first ten entries are the text lines; the leading "@" marks a highlighted entry.
  const Lines entries = fx.entries();
  EXPECT_EQ((Lines{"", "", "@      JOHN:", ""}), Lines(entries.begin() + 10, entries.end()));
  EXPECT_EQ(report_testing::kTextColour, fx.run.screen.current_colour);
  EXPECT_EQ(0, fx.run.passage.highlight_mode);
  // Ten text lines and the heading's four rows, counted from row 2, leave the cursor on row 16.
  EXPECT_EQ(16, fx.run.screen.current_row);
  EXPECT_EQ(7, fx.run.screen.current_column);
}

TEST(Layout, PersonHeadingOnPaperMovesToTheNextPage) {
  struct Case {
    int who;
    int count_before;
    Lines want;
  };
  const Case kCases[] = {
      // Two blank lines take the count to 54: the heading, counted 55, opens the next page.
      {0, 52, empties(2) + empties(66 - 5 - 54) + Lines{footer(1), kPageEnd} + empties(4) +
                  Lines{at_column("JOHN:", 12), ""}},
      {1, 50, empties(2) + Lines{at_column("MARY:", 12), ""}},
  };
  for (const Case& c : kCases) {
    RunFixture fx("P");
    fx.run.paper.line_count = c.count_before;
    report::person_heading(fx.run, c.who);
    EXPECT_EQ(c.want, fx.printed_lines()) << "who " << c.who;
  }
}

TEST(Layout, SeparatorsOnPaper) {
  const std::string stars = at_column("**********", 34);
  struct Case {
    const char* name;
    void (*separator)(report::RunState&);
    int count_before;
    Lines want;
    int count_after;
  };
  // The fill before the footer is 66 - 5 - count, so a count of 53 gives 8 blank lines. The four
  // blanks after the form feed are not counted, which is why the count ends at 0 there. At 20, two
  // blanks, the stars and four blanks make 27.
  const Case kCases[] = {
      {"chapter separator at 20", report::chapter_separator, 20, empties(2) + Lines{stars} + empties(4), 27},
      // The first blank line would be counted 54: the page ends, nothing of the separator is printed.
      {"chapter separator at 53", report::chapter_separator, 53, empties(66 - 5 - 53) + Lines{footer(1), kPageEnd} + empties(4), 0},
      {"closing separator at 20", report::closing_separator, 20, empties(2) + Lines{stars, stars}, 24},
  };
  for (const Case& c : kCases) {
    RunFixture fx("P");
    fx.run.paper.line_count = c.count_before;
    c.separator(fx.run);
    EXPECT_EQ(c.want, fx.printed_lines()) << c.name;
    EXPECT_EQ(c.count_after, fx.run.paper.line_count) << c.name;
  }
  for (auto separator : {report::chapter_separator, report::closing_separator}) {
    RunFixture fx("S");
    separator(fx.run);
    EXPECT_EQ(0, fx.run.screen.screen_line_count) << "nothing on the screen";
    EXPECT_EQ(0, fx.run.screen.entry_count);
  }
}

TEST(Layout, PairHeadingPutsTheLowerLetterFirst) {
  struct Case {
    const char* first;
    const char* second;
    const char* want_first;
    const char* want_second;
    int swapped;
    const char* filled;  // "/1" in the next passage
  };
  // The names swap only when the first letter is the higher one; equal letters stay as they are.
  const Case kCases[] = {
      {"T", "J", "J", "T", 1, "Mary"},
      {"J", "T", "J", "T", 0, "John"},
      {"J", "J", "J", "J", 0, "John"},
  };
  for (const Case& c : kCases) {
    RunFixture fx("S");
    fx.run.chapter_letters = {c.first, c.second};
    report::pair_heading(fx.run);
    const std::string name = std::string(c.first) + "/" + c.second;
    EXPECT_EQ("      JOHN AND MARY:", fx.text_row(4)) << name;
    EXPECT_EQ(c.want_first, fx.run.chapter_letters[0]) << name;
    EXPECT_EQ(c.want_second, fx.run.chapter_letters[1]) << name;
    EXPECT_EQ(c.swapped, fx.run.passage.swapped_names) << name;
    // A swap moves the name set by 4, which makes "/1" fill as Mary instead of John, while the
    // heading itself reads the same in all the cases.
    EXPECT_EQ(c.swapped * 4, fx.run.passage.name_set_offset) << name;
    EXPECT_EQ(1, fx.run.passage.fill_names) << name;
    EXPECT_EQ(c.filled, textbase::fill_placeholders("/1xxxxxx", fx.run.profile.placeholder_values,
                                                    fx.run.passage.name_set_offset))
        << name;
  }
}

TEST(Layout, TextLinesByDevice) {
  struct Case {
    const char* device;
    int left_margin;
    int highlight_mode;
    std::string screen_row;
    Lines entries;
    Lines printed;
  };
  // The screen indents by the margin less 6, so margin 8 gives two blanks, while paper uses the
  // whole margin.
  const Case kCases[] = {
      {"S", 6, 0, "text", {"text"}, {}},
      {"S", 8, 1, "  text", {"@  text"}, {}},
      {"S", 12, 0, "      text", {"      text"}, {}},
      {"P", 8, 1, "", {}, {at_column("text", 8)}},
      {"P", 12, 0, "", {}, {at_column("text", 12)}},
      {"F", 12, 0, "", {}, {}},
  };
  for (const Case& c : kCases) {
    RunFixture fx(c.device);
    fx.run.passage.highlight_mode = c.highlight_mode;
    report::print_text_line(fx.run, LineKind::kPassage, "text", c.left_margin);
    const std::string name = std::string(c.device) + " margin " + std::to_string(c.left_margin);
    EXPECT_EQ(c.screen_row, fx.text_row(2)) << name;
    EXPECT_EQ(c.entries, fx.entries()) << name;
    EXPECT_EQ(c.printed, fx.printed_lines()) << name;
    EXPECT_EQ(0, fx.run.passage.highlight_mode) << name << ": a text line ends the highlight";
    if (c.device == std::string("S")) {
      // Column 7 is still a blank at margin 8, so this also shows that the indentation takes the
      // line's colour.
      EXPECT_EQ(c.highlight_mode ? report_testing::kHeadingColour : report_testing::kTextColour,
                fx.console.model().at(2, 7).attr)
          << name;
    }
  }
}

TEST(Layout, BlankLinesOnTheFDeviceOnlyCount) {
  RunFixture fx("F");
  report::blank_lines(fx.run, 3);
  EXPECT_EQ(3, fx.run.screen.screen_line_count);
  EXPECT_EQ(0, fx.run.screen.entry_count);
  EXPECT_EQ("", fx.printed);
  for (int r = 2; r <= 4; ++r) EXPECT_EQ(std::string(80, ' '), fx.console.model().row_text(r)) << "row " << r;
}

TEST(Layout, SpacingBeforeAPassage) {
  struct Case {
    int spacing_before;
    Lines printed;
  };
  // Values 1 and 3 give that many blank lines, but 4 prints the title followed by two blanks, and
  // 5 prints nothing, as 0 does.
  const Case kCases[] = {
      {0, {}},
      {1, empties(1)},
      {3, empties(3)},
      {4, Lines{at_column("T I T L E", 6)} + empties(2)},
      {5, {}},
  };
  for (const Case& c : kCases) {
    RunFixture fx("P");
    report::spacing_before_passage(fx.run, c.spacing_before, "T I T L E");
    EXPECT_EQ(c.printed, fx.printed_lines()) << "spacing " << c.spacing_before;
    EXPECT_EQ(0, fx.run.passage.highlight_mode) << "spacing " << c.spacing_before;
  }
}

TEST(Layout, TitledBlockOnTheScreen) {
  RunFixture fx("S");
  report::titled_block(fx.run, "P E R S O N A L   D A T A");
  EXPECT_EQ("P E R S O N A L   D A T A", fx.text_row(2));
  EXPECT_EQ(report_testing::kHeadingColour, fx.console.model().at(2, 7).attr);
  EXPECT_EQ((Lines{"@P E R S O N A L   D A T A", "", ""}), fx.entries());
  EXPECT_EQ(report_testing::kTextColour, fx.run.screen.current_colour);
  // The title and its two blank lines are all counted.
  EXPECT_EQ(3, fx.run.screen.screen_line_count);
}

}  // namespace

}  // namespace affinity
