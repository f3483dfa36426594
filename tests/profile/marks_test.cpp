/*
 * Checks the repeat marks and karmic marks that profile::compute_marks derives for digits 1 to 9.
 * The first test fills one name variant of one person and expects the marks in that variant and in
 * the combined entry, with the repeat marks of the other variant and of the other person's
 * combined entry at zero. The second test fills both variants of one person and checks how they
 * merge. The helpers turn short literals into record rows and turn marks into texts or arrays that
 * compare in one step.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "profile/profile.h"

namespace affinity {

namespace {

using Core = std::array<std::string, 4>;
using Karmic = std::vector<std::pair<int, std::string>>;  // digit, mark; the others empty

// One name variant: core numbers, companion rows 0 to 3, repeat_exclusion.
struct Variant {
  Core core;
  std::array<Core, 4> companions;
  // With 1, positions 1 and 2 are left out when core numbers are compared with their companions; 0
  // and 2 leave nothing out. Core numbers 8, 7, 6, 5 with equal companions then mark 8 and 5 but
  // not 7 and 6.
  int exclusion = 0;
};

// Companion row r lands in table row r, so the rows below 4 must not overlap kCoreRow.
void fill(HandOffRecord& record, int p, int v, const Variant& given) {
  for (int r = 0; r < 4; ++r) record.number_table[p][v][r] = given.companions[r];
  record.number_table[p][v][kCoreRow] = given.core;
  record.repeat_exclusion[p][v] = given.exclusion;
}

// Repeat marks of digits 1 to 9 as a text of nine digits.
std::string repeat_text(const DigitMarks<int>& marks) {
  // Each mark becomes one character, which works because the marks compared here are 0, 1 or 2.
  std::string out;
  for (int d = 1; d <= kMarkedDigits; ++d) out += static_cast<char>('0' + digit_mark(marks, d));
  return out;
}

// The braces make the marks empty texts first, so a digit not listed in the case is expected to
// have no karmic mark.
DigitMarks<std::string> karmic_marks(const Karmic& given) {
  DigitMarks<std::string> out{};
  for (const auto& [digit, mark] : given) digit_mark(out, digit) = mark;
  return out;
}

TEST(Marks, RepeatAndKarmicMarksOfOneVariant) {
  const Core none = {"", "", "", ""};
  struct Case {
    const char* name;
    Variant variant;
    // A digit gets 1 when a companion at the same position ends in the same digit as the core
    // number, and 2 when two core numbers share it. The 2 wins when both hold: 4 and 13/4 share 4,
    // so a companion 22/4 at position 0 changes nothing.
    const char* repeat;  // digits 1 to 9
    // The number before the slash decides, and the mark is filed under its reduced digit: 13 under
    // 4, 14 under 5, 16 under 7, 19 under 1. A plain 13 therefore goes to 4, although its text
    // ends in 3.
    Karmic karmic;
  };
  const Case kCases[] = {
      {"two core numbers share 5", {{"5", "3", "5", "9"}, {none, none, none, none}}, "000020000", {}},
      {"companion at position 0 matches",
       {{"7", "3", "", ""}, {{{"2", "", "", ""}, {"7", "", "", ""}, {"1", "", "", ""}, {"3", "", "", ""}}}},
       "000000100", {}},
      {"companions match only at their own position",
       {{"7", "3", "", ""}, {{{"", "7", "", ""}, {"", "", "", ""}, {"3", "", "", ""}, {"", "", "", ""}}}},
       "000000000", {}},
      {"exclusion 1 leaves positions 1 and 2 out",
       {{"8", "7", "6", "5"}, {{{"8", "7", "6", "5"}, none, none, none}}, 1},
       "000010010", {}},
      {"exclusion 2 leaves nothing out",
       {{"8", "7", "6", "5"}, {{{"8", "7", "6", "5"}, none, none, none}}, 2},
       "000011110", {}},
      {"exclusion plays no part in shared digits",
       {{"1", "7", "7", "2"}, {{{"", "7", "7", ""}, none, none, none}}, 1},
       "000000200", {}},
      {"matched and shared ends with 2",
       {{"4", "13/4", "", ""}, {{{"22/4", "", "", ""}, none, none, none}}},
       "000200000", {{4, "13"}}},
      {"karmic numbers under their digits",
       {{"19/1", "13/4", "6", "2"}, {{none, none, none, none}}}, "000000000", {{1, "19"}, {4, "13"}}},
      {"karmic 14 and a shared 5",
       {{"14/5", "5", "", ""}, {{none, none, none, none}}}, "000020000", {{5, "14"}}},
      {"karmic 16; the plain 13 counts by value",
       {{"16/7", "13", "", ""}, {{none, none, none, none}}}, "000000000", {{4, "13"}, {7, "16"}}},
      {"masters count by their digits",
       {{"11/2", "2", "22/4", "4"}, {{none, none, none, none}}}, "020200000", {}},
      {"digit 0 is never marked",
       {{"", "20", "x", "10"}, {{{"", "30", "y", ""}, none, none, none}}}, "000000000", {}},
      {"odd texts", {{" 19", "19x", "13/4 ", "16/"}, {{{"4 ", "", "", ""}, none, none, none}}}, "000000000",
       {{1, "19"}, {4, "13"}, {7, "16"}}},
  };
  for (const auto& c : kCases) {
    for (int p = 0; p < kPersons; ++p)
      for (int v = 0; v < kNameVariants; ++v) {
        HandOffRecord record;
        fill(record, p, v, c.variant);
        Profile prof;
        profile::compute_marks(record, prof);
        const auto& person = prof.persons[p];
        const std::string row = std::string(c.name) + ", person " + std::to_string(p) + " variant " +
                                std::to_string(v);
        EXPECT_EQ(c.repeat, repeat_text(person.repeat_mark[v])) << row;
        EXPECT_EQ(karmic_marks(c.karmic), person.karmic_mark[v]) << row;
        // With the other variant empty, the combined marks must equal those of the filled one.
        EXPECT_EQ(c.repeat, repeat_text(person.repeat_mark[profile::kCombined])) << row;
        EXPECT_EQ(karmic_marks(c.karmic), person.karmic_mark[profile::kCombined]) << row;
        EXPECT_EQ("000000000", repeat_text(person.repeat_mark[1 - v])) << row;
        EXPECT_EQ("000000000", repeat_text(prof.persons[1 - p].repeat_mark[profile::kCombined])) << row;
      }
  }
}

// Digits 3 and 7 each get 1 in one variant and 2 in the other, in opposite order, so copying
// either variant would fail. The larger mark gives 2 for both.
TEST(Marks, CombinedTakesTheLargerRepeatAndTheBirthKarmicFirst) {
  const Core none = {"", "", "", ""};
  HandOffRecord record;
  // Birth: 7 matched by a companion (1), 3 shared (2), karmic 13.
  fill(record, 1, 0, {{"7", "3", "3", "13/4"}, {{{"7", "", "", ""}, none, none, none}}});
  // Current: 7 shared (2), 3 matched (1), karmic 16 and 19.
  fill(record, 1, 1, {{"7", "16/7", "3", "19/1"}, {{{"", "", "3", ""}, none, none, none}}});
  Profile prof;
  profile::compute_marks(record, prof);
  const auto& person = prof.persons[1];
  EXPECT_EQ("002000100", repeat_text(person.repeat_mark[profile::kBirth]));
  EXPECT_EQ("001000200", repeat_text(person.repeat_mark[profile::kCurrent]));
  EXPECT_EQ("002000200", repeat_text(person.repeat_mark[profile::kCombined]));
  // The variants mark different digits, 4 from birth and 1 and 7 from current, so the combined
  // entry holds all three.
  EXPECT_EQ(karmic_marks({{1, "19"}, {4, "13"}, {7, "16"}}), person.karmic_mark[profile::kCombined]);
}

}  // namespace

}  // namespace affinity
