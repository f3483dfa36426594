#include "chapters/chapters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chapters/chapter_fixture.h"
#include "chapters/chapter_run.h"

namespace {

using namespace chapter_testing;
using Lines = std::vector<std::string>;

// Both persons alike, so that every chapter finds its pair passage.
Persons alike() {
  Persons x;
  x.without_noise();
  for (const int p : {0, 1}) x.as(p).level(5, 'B').level(6, 'B').level(1, 'C');
  return x;
}

// Letters that differ in every chapter, with main-number passages in 3P2.
Persons different() {
  Persons x;
  x.without_noise();
  x.as(0).level(0, 'A').level(5, 'A').level(9, 'A').level(1, 'A').main("13/4");
  x.cores(kBirth, {"1", "8", "", ""}).repeat(kBirth, 8);
  x.as(1).level(1, 'C').main("8");
  return x;
}

std::size_t line_of(const Lines& lines, const std::string& text) {
  return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), "     " + text) - lines.begin());
}

TEST(Chapters, RunInTheDriversOrder) {
  ChapterRun run(alike());
  chapters::run_chapters(run.run);
  Keys headings;
  std::copy_if(run.trace.begin(), run.trace.end(), std::back_inserter(headings),
               [](const std::string& key) { return key[0] == 'H'; });
  EXPECT_EQ((Keys{"H2P2", "H2P1", "H2P4", "H2P6", "H3P2", "H3P3", "H6P1"}), headings);
}

TEST(Chapters, OnPaperTheSecondOfAPairIsSpacedAndFollowedByASeparator) {
  ChapterRun run(alike(), "P");
  chapters::run_chapters(run.run);
  const Lines lines = run.printed_lines();
  const Lines three_blank(3, "");
  // The second chapter of each pair: three blank lines after the pair passage before it.
  for (const char* heading : {"WAYS OF THINKING", "WORK AND AMBITION", "OLD LESSONS, NEW CHANCES"}) {
    const std::size_t at = line_of(lines, heading);
    ASSERT_LT(at, lines.size()) << heading;
    EXPECT_EQ(three_blank, Lines(lines.begin() + static_cast<long>(at) - 3, lines.begin() + static_cast<long>(at)))
        << heading;
    EXPECT_NE("", lines[at - 4]) << heading;
  }
  // A separator after 2P1, 2P6 and 3P3, and nowhere else.
  std::vector<std::size_t> stars;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("**********") != std::string::npos) stars.push_back(i);
  }
  ASSERT_EQ(3u, stars.size());
  const char* kBetween[][2] = {{"WAYS OF THINKING", "DAILY LIFE TOGETHER"},
                               {"WORK AND AMBITION", "TALKING AND LISTENING"},
                               {"OLD LESSONS, NEW CHANCES", "SHARED PURPOSE"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_LT(line_of(lines, kBetween[i][0]), stars[i]) << kBetween[i][0];
    EXPECT_GT(line_of(lines, kBetween[i][1]), stars[i]) << kBetween[i][1];
  }
}

TEST(Chapters, NamesAreFilledWhereverAPassageHasPlaceholders) {
  for (const Persons& persons : {alike(), different()}) {
    ChapterRun run(persons, "P");
    chapters::run_chapters(run.run);
    for (const std::string& line : run.printed_lines()) {
      EXPECT_EQ(std::string::npos, line.find("xxxxxx")) << line;
    }
  }
}

}  // namespace
