/*
 * Checks how one passage of a text base becomes report lines, on paper and on screen. A test
 * writes a small base with write_base, sets spacing, section level or name flags in run.passage,
 * and calls emit, which sets the base name and key and runs emit_passage. Results are read back as
 * printed lines, screen rows or stored entries. Keys for page prompts have to be queued before the
 * emit that needs them.
 */
#include "report/passage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/run_fixture.h"
#include "support/program.h"
#include "textbase/fixture.h"

namespace affinity {

namespace {

using report_testing::RunFixture;
using Lines = std::vector<std::string>;

// A text base "2P2" whose passages are lines of literal characters, each
// ended by its 0 byte; keys in ascending order.
void write_base(const RunFixture& f, const std::vector<std::pair<std::string, Lines>>& passages) {
  std::string text;
  std::vector<textbase_fixture::Entry> entries;
  for (const auto& [key, lines] : passages) {
    // Positions count from 1 and the last one includes the closing 0 byte: "one" and "two" take 4
    // bytes each, so BODY runs from 1 to 8 and the next passage starts at 9.
    const int first = static_cast<int>(text.size()) + 1;
    for (const std::string& line : lines) text += line + '\0';
    entries.push_back({key, first, static_cast<int>(text.size())});
  }
  testing_support::write_file(f.folder / "2P2.INX", textbase_fixture::index_file(entries));
  testing_support::write_file(f.folder / "2P2.NTX", text);
}

void emit(RunFixture& f, const std::string& key) {
  f.run.passage.text_base_name = "2P2";
  f.run.passage.passage_key = key;
  report::emit_passage(f.run);
}

TEST(EmitPassage, PrintedLinesSpacingHeadingRuleAndJoins) {
  struct Case {
    const char* name;
    const char* key;
    int spacing_before;
    int section_level;
    Lines want;
  };
  // In LONG the X is dropped and 40 + 40 = 80 characters are cut to 73. The heading's three lines
  // become five, as no empty line follows the last.
  const Case kCases[] = {
      {"heading passage: an empty line after each line but the last", "H2P2", 0, 0,
       {"     one", "", "     two", "", "     three"}},
      {"ordinary passage", "BODY", 0, 0, {"     one", "     two"}},
      {"section passage keeps its spacing on paper", "BODY", 3, 4, {"", "", "", "     one", "     two"}},
      {"missing key still gives its spacing", "NONE", 2, 0, {"", ""}},
      {"an X line is joined to the next", "JOIN", 0, 0, {"     First half second half"}},
      {"joined lines are cut to 73 characters", "LONG", 0, 0, {"     " + std::string(73, 'a')}},
  };
  for (const Case& c : kCases) {
    RunFixture f("P");
    write_base(f, {{"BODY", {"one", "two"}},
                   {"H2P2", {"one", "two", "three"}},
                   {"JOIN", {"XFirst half", " second half"}},
                   {"LONG", {"X" + std::string(40, 'a'), std::string(40, 'a')}}});
    f.run.passage.spacing_before = c.spacing_before;
    f.run.passage.section_level = c.section_level;
    emit(f, c.key);
    EXPECT_EQ(c.want, f.printed_lines()) << c.name;
    // The spacing is used up even when the key is missing, while the section level is left as it
    // was.
    EXPECT_EQ(0, f.run.passage.spacing_before) << c.name;
    EXPECT_EQ(c.section_level, f.run.passage.section_level) << c.name;
  }
}

TEST(EmitPassage, ScreenSectionPassageGetsNoSpacingAndLinesAreStoredCoded) {
  RunFixture f("S");
  write_base(f, {{"BODY", {"one", "Dear /1xxxxxx."}}});
  // Needed because the section passage opens a new page, and the prompt before it takes a key.
  f.press({key::kPgDn});
  f.run.passage.spacing_before = 3;
  f.run.passage.section_level = 4;
  emit(f, "BODY");
  // The section passage opened a new page, with no blank lines before it.
  EXPECT_EQ("one", f.text_row(2));
  // Names are filled only when the passage asks for it; the stored line is coded.
  EXPECT_EQ("Dear /1xxxxxx.", f.text_row(3));
  const Lines stored = f.entries();
  ASSERT_GE(stored.size(), 2u);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  // The 0 byte is added as its own string, since a literal would be cut off at it.
  EXPECT_EQ((Lines{"#one" + std::string(1, '\0'), "#Dear /1xxxxxx." + std::string(1, '\0')}),
            Lines(stored.end() - 2, stored.end()));

  f.run.passage.section_level = 0;
  // The three name settings last for one passage: row 5 shows Mary, the stored line keeps the
  // code, and all three are 0 afterwards.
  f.run.passage.fill_names = 1;
  f.run.passage.swapped_names = 1;
  f.run.passage.name_set_offset = 4;
  emit(f, "BODY");
  EXPECT_EQ("Dear Mary.", f.text_row(5));
  EXPECT_EQ("~Dear /1xxxxxx." + std::string(1, '\0'), f.entries().back());
  EXPECT_EQ(0, f.run.passage.fill_names);
  EXPECT_EQ(0, f.run.passage.swapped_names);
  EXPECT_EQ(0, f.run.passage.name_set_offset);
}

// A joined line is a line like any other, whatever it reads: one that reads
// "%" is shown and paged over as text, never taken for a page mark.
TEST(EmitPassage, AJoinedLineReadingPercentPagesLikeAnyOther) {
  RunFixture f("S");
  Lines first_page, second_page;
  for (int i = 1; i <= 21; ++i) {
    first_page.push_back(i == 10 ? "%" : "a" + std::to_string(i));
    second_page.push_back("b" + std::to_string(i));
  }
  Lines passage = first_page;
  passage[9] = "X";  // the "X" line and the line after it are one line
  passage.insert(passage.begin() + 10, "%");
  passage.insert(passage.end(), second_page.begin(), second_page.end());
  write_base(f, {{"BODY", passage}});
  f.press({key::kPgDn});
  emit(f, "BODY");
  f.press({key::kPgUp, key::kPgDn, key::kPgDn});
  report::page_prompt(f.run);

  const auto& screens = f.backend.screens;
  ASSERT_EQ(4u, screens.size());
  for (int r = 2; r <= 22; ++r) {
    const auto i = static_cast<std::size_t>(r - 2);
    EXPECT_EQ(first_page[i], RunFixture::text_row(screens[0], r)) << "first page, row " << r;
    EXPECT_EQ(second_page[i], RunFixture::text_row(screens[1], r)) << "second page, row " << r;
    EXPECT_EQ(first_page[i], RunFixture::text_row(screens[2], r)) << "PgUp, row " << r;
    EXPECT_EQ(second_page[i], RunFixture::text_row(screens[3], r)) << "PgDn, row " << r;
  }
  EXPECT_EQ(f.console.model().row_text(23), screens[2].row_text(23)) << "the divider stays";
  EXPECT_EQ(0, f.backend.bells);
  EXPECT_EQ(44, f.run.screen.entry_count);
}

}  // namespace

}  // namespace affinity
