/*
 * Checks the title block at two levels: how blanks are split around a name, then the whole block
 * as printer lines and as a screen. The two block tests each fill a RunFixture's record, call
 * print_banner and compare what the fixture captured. Both outputs rest on the same 60 columns
 * between the side bars, so a change to the split in centre_name shifts the name rows expected in
 * each.
 */
#include "control/banner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/run_fixture.h"

namespace affinity {

namespace {

using report_testing::RunFixture;

std::string blanks(std::size_t n) { return std::string(n, ' '); }

TEST(Banner, CentresEachCurrentName) {
  struct Case {
    std::string name;
    int left, right;
  };
  // Left and right share 60 less the name's length, and an odd blank goes right: 9 characters
  // leave 51, so 25 and 26.
  const Case kCases[] = {
      {"ABCDEFGHI", 25, 26}, {"ABCDEFGHIJ", 25, 25}, {"ABCDEFGHIJK", 24, 25}, {"", 30, 30},
      {std::string(60, 'N'), 0, 0},
  };
  for (const Case& c : kCases) {
    const control::Centring centring = control::centre_name(c.name);
    EXPECT_EQ(c.left, centring.left) << c.name.size() << " characters";
    EXPECT_EQ(c.right, centring.right) << c.name.size() << " characters";
  }
}

TEST(Banner, PrintedBlockStartsAfterTheTopMargin) {
  struct Case {
    const char* top_margin;
    std::size_t blank_lines_before;
  };
  // An empty margin counts as 0.
  const Case kCases[] = {{"0", 0}, {"", 0}, {"2", 2}};
  for (const Case& c : kCases) {
    RunFixture f("P");
    f.record.top_margin = c.top_margin;
    report::start_output(f.run);
    f.record.person_names = {{{"", "ABCDEFGHIJK"}, {"", ""}}};
    control::print_banner(f.run);

    const std::string side = "     * |";
    std::vector<std::string> want(c.blank_lines_before, "");
    // Fifteen lines of block, then five empty ones that belong to the expected output too.
    const std::vector<std::string> block = {
        "     " + std::string(66, '*'),
        "     * +" + std::string(60, '-') + "+ *",
        side + blanks(22) + "A F F I N I T Y" + blanks(23) + "| *",
        side + blanks(60) + "| *",
        side + blanks(18) + "The Compatibility Study" + blanks(19) + "| *",
        side + blanks(60) + "| *",
        side + blanks(60) + "| *",
        side + blanks(24) + "ABCDEFGHIJK" + blanks(25) + "| *",
        side + blanks(60) + "| *",
        side + blanks(60) + "| *",  // an empty current name
        side + blanks(60) + "| *",
        side + blanks(60) + "| *",
        side + blanks(60) + "| *",
        "     * +" + std::string(60, '-') + "+ *",
        "     " + std::string(66, '*'),
        "", "", "", "", "",
    };
    want.insert(want.end(), block.begin(), block.end());
    EXPECT_EQ(want, f.printed_lines()) << "top_margin \"" << c.top_margin << '"';
  }
}

TEST(Banner, ScreenTitleInTheHeadingColourThenThePrompt) {
  RunFixture f("S");
  f.record.person_names = {{{"", "JOHN SMITH"}, {"", "MARY"}}};
  // Queued before the call, because the banner's prompt takes it.
  f.press({key::kPgDn});
  control::print_banner(f.run);
  ASSERT_EQ(1u, f.backend.screens.size());
  const ScreenModel& screen = f.backend.screens[0];
  // Rows: 2 blank, 3 blanks for the corner fill, 4 the top rule, 5 the title.
  EXPECT_EQ(blanks(25) + "A F F I N I T Y", RunFixture::text_row(screen, 5));
  EXPECT_EQ(report_testing::kHeadingColour, screen.at(5, 32).attr);
  EXPECT_EQ(report_testing::kTextColour, screen.at(9, 32).attr);
  // The 25 is the left share of a 10-character name; the title's 25 above is 2 + 1 + 22, the 22 as
  // in print.
  EXPECT_EQ(blanks(2 + 1 + 25) + "JOHN SMITH", RunFixture::text_row(screen, 13));
  EXPECT_EQ(0, f.record.abandoned);
}

}  // namespace

}  // namespace affinity
