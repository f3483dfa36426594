/*
 * Checks the warnings passage_warnings gives for a passage's lines: text cut at the screen edge,
 * alone or after joining, and placeholders that filling never reaches. Each case pairs lines with
 * the place and opening words of the warnings expected, in order.
 */
#include "textbase/line_warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace affinity {

namespace {

std::string text(std::size_t size, char c = 'a') { return std::string(size, c); }

// A line with `before` characters, then the placeholders, each after a blank.
std::string with_placeholders(std::size_t before, std::initializer_list<const char*> placeholders) {
  // The first "/" lands at position before + 2: with 58 characters the blank is at 59 and the
  // placeholder at 60.
  std::string line = text(before);
  for (const char* placeholder : placeholders) line += std::string(" ") + placeholder;
  return line;
}

// Lines count from 0 within the passage, columns from 1.
struct Want {
  std::size_t line;
  std::size_t column;
  std::string starts;  // the message begins so
};

TEST(LineWarnings, LinesTheScreenCutsAndPlaceholdersLeftAsWritten) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<Want> want;
  };
  // A line beginning with "X" is held without its X and put before the next line. 40 held
  // characters leave room for 33, so the cut falls at column 34 of the second line. With "XX" the
  // joined text still begins with X and is held again: 30 + 30 = 60 characters leave 13, so column
  // 14 of the third line is the first cut.
  const Case kCases[] = {
      {"73 characters fit", {text(73)}, {}},
      {"the 74th is cut", {text(74)}, {{0, 74, "text past screen column 79 (74 characters"}}},
      {"each long line once", {text(10), text(90), text(80)},
       {{1, 74, "text past screen column 79 (90"}, {2, 74, "text past screen column 79 (80"}}},
      {"a joined line within 73", {"X" + text(40), text(33)}, {}},
      {"a joined line past 73 is cut where it passes", {"X" + text(40), text(34)},
       {{1, 34, "joined to the line before, the line passes 73"}}},
      {"a held text of 73 or more cuts the next line at once", {"X" + text(80), "abc"},
       {{1, 1, "joined to the line before"}}},
      {"a joined line is not long by itself", {"X" + text(90), "b"}, {{1, 1, "joined"}}},
      {"a held text beginning with X joins again", {"XX" + text(30), text(30), text(20)},
       {{2, 14, "joined to the line before"}}},
      {"placeholders before position 60 are all filled", {with_placeholders(10, {"/1xxxxxx", "/2xxxxxx"})}, {}},
      {"one placeholder at position 61 is filled", {with_placeholders(60, {"/1xxxxxx"})}, {}},
      {"the one after a placeholder at position 60 or later stays",
       {with_placeholders(58, {"/1xxxxxx", "/2x"})},
       {{0, 69, "placeholder \"/2\" is left as written: filling stops after the one at position 60"}}},
      {"a short placeholder counts the same", {with_placeholders(62, {"/3xx", "/4x"})},
       {{0, 69, "placeholder \"/4\" is left as written"}}},
      {"a \"/\" with a digit outside 1 to 8 is no placeholder", {with_placeholders(58, {"/1xxxxxx", "/9", "/0"})}, {}},
  };
  for (const Case& c : kCases) {
    const std::vector<textbase::LineWarning> got = textbase::passage_warnings(c.lines);
    // The loop indexes both lists by got.size(), so unequal sizes must end the test here.
    ASSERT_EQ(c.want.size(), got.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(c.want[i].line, got[i].line) << c.name;
      EXPECT_EQ(c.want[i].column, got[i].column) << c.name;
      // Searching backwards from position 0 can match only at the start, so 0 means the message
      // has this prefix.
      EXPECT_EQ(0u, got[i].message.rfind(c.want[i].starts, 0)) << c.name << ": " << got[i].message;
    }
  }
}

}  // namespace

}  // namespace affinity
