#include "chapters/personal_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "report/run_fixture.h"

namespace affinity {

namespace {

using report_testing::at_column;
using report_testing::RunFixture;
using Lines = std::vector<std::string>;


void fill_persons(HandOffRecord& record) {
  record.birth_dates = {"01-19-1973", "03-10-1968"};
  record.person_names = {{{"MARGARET LINDQVIST", "MARGARET PEARCE"}, {"BENJAMIN BRANDT", "BEN BRANDT"}}};
}

// The six data lines; two blank lines follow the first person's three only.
const Lines kData = {
    "BIRTH DATE:   01-19-1973", "BIRTH NAME:   MARGARET LINDQVIST", "CURRENT NAME: MARGARET PEARCE", "", "",
    "BIRTH DATE:   03-10-1968", "BIRTH NAME:   BENJAMIN BRANDT",    "CURRENT NAME: BEN BRANDT",
};

TEST(PersonalData, OnTheScreenTheClosingPromptFollowsTheSecondPersonsLines) {
  RunFixture fx("S");
  fill_persons(fx.record);
  // The title opens a page (its prompt takes PgDn); END leaves the closing prompt.
  fx.press({key::kPgDn, key::kEnd});
  chapters::personal_data_page(fx.run);

  Lines want = {"%", "@P E R S O N A L   D A T A", "", ""};
  want.insert(want.end(), kData.begin(), kData.end());
  want.push_back("%");
  EXPECT_EQ(want, fx.entries());
  EXPECT_EQ(2u, fx.backend.screens.size());
  EXPECT_EQ(0, fx.record.abandoned);
}

TEST(PersonalData, OnPaperTheSecondPersonsLastLineCanEndThePage) {
  // From line 38: the separator (39-42), three blank lines (43-45), the title at
  // 46, the last limit that lets it stay, and the second person's last line at
  // 56, the page's last counted line. The page then ends with its footer alone.
  RunFixture fx("P");
  fill_persons(fx.record);
  fx.run.paper.line_count = 38;
  chapters::personal_data_page(fx.run);

  Lines want = {"", "", at_column("**********", 34), at_column("**********", 34), "", "", "",
                at_column("P E R S O N A L   D A T A", 6), "", ""};
  for (const std::string& line : kData) want.push_back(line.empty() ? line : at_column(line, 6));
  want.insert(want.end(), 66 - 5 - 56, "");
  want.push_back(at_column("- 1 -", 36));
  want.push_back("\f");
  EXPECT_EQ(want, fx.printed_lines());
}

}  // namespace

}  // namespace affinity
