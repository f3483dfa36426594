/*
 * Checks how core numbers turn into scores, levels, weight caps and markers. The first test fills
 * the table of one person, runs profile::compute_indicators and compares that person's part of the
 * Profile, then makes sure the other person has the values of an empty table. The second test
 * looks at the record instead, because the same call also writes two marker rows into
 * number_table. For that reason the records are not const, and each run starts from a fresh one.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "profile/profile.h"

namespace affinity {

namespace {

using Core = std::array<std::string, 4>;
using Scores = std::array<int, kIndicators>;

// A record whose person p has these core numbers; the other person has none.
HandOffRecord record_with(int p, const Core& birth, const Core& current) {
  // The second index of number_table is the name variant: 0 takes the birth numbers and 1 the
  // current ones. Rows not set here stay empty texts.
  HandOffRecord record;
  record.number_table[p][0][kCoreRow] = birth;
  record.number_table[p][1][kCoreRow] = current;
  return record;
}

// Joins the levels into one text, so a table row can give them as a word whose letter t belongs to
// indicator t.
std::string levels_text(const std::array<char, kIndicators>& levels) {
  return std::string(levels.begin(), levels.end());
}

// The expected scores add a weight for the place of each matching core number: 40, 30, 20 and 10
// for positions 0 to 3. With birth numbers 1, 6, 4, 4, indicator 1 takes the 1 and both 4s, 40 +
// 20 + 10 = 70, and indicator 0 takes the 6 at position 1, which is 30.
TEST(Indicators, ScoresLevelsAndCaps) {
  struct Case {
    const char* name;
    Core birth, current;
    // The order of the steps shows in the rows. First, a 2 at the end of core number 0 or 1 lowers
    // a high score of indicators 0 and 5: 90 and 100 lose 40, 70 and 80 lose 30, while indicator 9
    // keeps the full count. Then the birth score may cap the current one. Last, the combined score
    // is the larger of the birth score and the capped current score, so 40 and 50 give 50.
    Scores birth_scores, current_scores, combined_scores;
    // Letters follow the scores: in these rows 0 is D, 10 is C, 20 to 60 is B, and 70 or more is
    // A. The current level is taken after the cap, so a 70 cut to 30 reads B.
    const char* birth_levels;
    const char* current_levels;
    const char* combined_levels;
    // An entry is 100 unless the current score was cut; then it holds the cap. Birth 0 allows 30,
    // birth 20 to 40 allows 60, and birth 50 sets no limit. A current 100 over birth 30 becomes 60
    // with an entry of 60, but a 100 already lowered to 60 by a 2 needs no cut and leaves 100.
    std::array<float, 4> weight_cap;
  };
  //                 t = 0    1    2   3   4    5    6   7   8    9  10  11  12
  const Case kCases[] = {
      {"families; indicator 0 reduced, 9 keeps the count",
       {"2", "6", "9", "1"}, {"", "", "", ""},
       {50, 10, 0, 0, 0, 50, 10, 0, 40, 90, 0, 60, 40},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {50, 10, 0, 0, 0, 50, 10, 0, 40, 90, 0, 60, 40},
       "BCDDDBCDBADBB", "DDDDDDDDDDDDD", "BCDDDBCDBADBB", {100, 100, 100, 100}},
      {"masters count by digit and value; 13/4 like 4; 20 nowhere",
       {"11/2", "22/4", "13/4", "20"}, {"", "", "", ""},
       {40, 50, 0, 70, 0, 40, 50, 30, 40, 40, 40, 0, 0},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {40, 50, 0, 70, 0, 40, 50, 30, 40, 40, 40, 0, 0},
       "BBDADBBBBBBDD", "DDDDDDDDDDDDD", "BBDADBBBBBBDD", {100, 100, 100, 100}},
      {"birth 0: current capped to 30",
       {"3", "5", "3", "5"}, {"1", "4", "", ""},
       {0, 0, 100, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0},
       {0, 30, 0, 0, 0, 0, 30, 0, 0, 0, 0, 0, 0},
       {0, 30, 100, 0, 0, 100, 30, 0, 0, 0, 0, 0, 0},
       "DDADDADDDDDDD", "DBDDDDBDDDDDD", "DBADDABDDDDDD", {100, 30, 100, 100}},
      {"birth 20 to 40: current capped to 60; caps of 9 and 11 leave weight_cap",
       {"1", "6", "4", "4"}, {"6", "9", "6", "9"},
       {30, 70, 0, 0, 0, 30, 70, 0, 0, 30, 0, 0, 0},
       {60, 0, 0, 0, 0, 60, 0, 0, 0, 60, 0, 30, 0},
       {60, 70, 0, 0, 0, 60, 70, 0, 0, 60, 0, 30, 0},
       "BADDDBADDBDDD", "BDDDDBDDDBDBD", "BADDDBADDBDBD", {60, 100, 100, 100}},
      {"current 100 reduced to 60 is not capped by birth 30",
       {"1", "6", "4", "4"}, {"2", "6", "9", "6"},
       {30, 70, 0, 0, 0, 30, 70, 0, 0, 30, 0, 0, 0},
       {60, 0, 0, 0, 0, 60, 0, 0, 30, 60, 0, 30, 30},
       {60, 70, 0, 0, 0, 60, 70, 0, 30, 60, 0, 30, 30},
       "BADDDBADDBDDD", "BDDDDBDDBBDBB", "BADDDBADBBDBB", {100, 100, 100, 100}},
      {"reduction also when core number 1 ends in 2; 20/2 is not the plain 2",
       {"6", "20/2", "9", "6"}, {"", "", "", ""},
       {60, 0, 0, 0, 0, 60, 0, 0, 30, 100, 0, 20, 0},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {60, 0, 0, 0, 0, 60, 0, 0, 30, 100, 0, 20, 0},
       "BDDDDBDDBADBD", "DDDDDDDDDDDDD", "BDDDDBDDBADBD", {100, 100, 100, 100}},
      {"no reduction when the 2 stands at position 2",
       {"6", "9", "2", "6"}, {"", "", "", ""},
       {100, 0, 0, 0, 0, 100, 0, 0, 20, 100, 0, 50, 20},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {100, 0, 0, 0, 0, 100, 0, 0, 20, 100, 0, 50, 20},
       "ADDDDADDBADBB", "DDDDDDDDDDDDD", "ADDDDADDBADBB", {100, 100, 100, 100}},
      {"birth 40 still caps to 60",
       {"6", "", "", ""}, {"6", "9", "6", "9"},
       {40, 0, 0, 0, 0, 40, 0, 0, 0, 40, 0, 0, 0},
       {60, 0, 0, 0, 0, 60, 0, 0, 0, 60, 0, 30, 0},
       {60, 0, 0, 0, 0, 60, 0, 0, 0, 60, 0, 30, 0},
       "BDDDDBDDDBDDD", "BDDDDBDDDBDBD", "BDDDDBDDDBDBD", {60, 100, 100, 100}},
      {"birth 20 caps to 60; current 20 over birth 0 stays",
       {"", "", "4", ""}, {"1", "4", "8", ""},
       {0, 20, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0},
       {0, 60, 0, 0, 0, 0, 60, 0, 0, 0, 0, 20, 0},
       {0, 60, 0, 0, 0, 0, 60, 0, 0, 0, 0, 20, 0},
       "DBDDDDBDDDDDD", "DBDDDDBDDDDBD", "DBDDDDBDDDDBD", {100, 60, 100, 100}},
      {"70 reduced to 40, 80 to 50; equal or higher birth scores win the combined",
       {"2", "6", "", ""}, {"9", "2", "", "6"},
       {40, 0, 0, 0, 0, 40, 0, 0, 40, 70, 0, 40, 40},
       {50, 0, 0, 0, 0, 50, 0, 0, 30, 80, 0, 60, 30},
       {50, 0, 0, 0, 0, 50, 0, 0, 40, 80, 0, 60, 40},
       "BDDDDBDDBADBB", "BDDDDBDDBADBB", "BDDDDBDDBADBB", {100, 100, 100, 100}},
      {"birth 50: no cap",
       {"6", "", "", "9"}, {"6", "9", "6", "9"},
       {50, 0, 0, 0, 0, 50, 0, 0, 0, 50, 0, 10, 0},
       {100, 0, 0, 0, 0, 100, 0, 0, 0, 100, 0, 40, 0},
       {100, 0, 0, 0, 0, 100, 0, 0, 0, 100, 0, 40, 0},
       "BDDDDBDDDBDCD", "ADDDDADDDADBD", "ADDDDADDDADBD", {100, 100, 100, 100}},
      {"odd texts count as 0; an endless number still has its digit",
       {"x", "13/", "  ", "99999999999999/7"}, {"", "", "", ""},
       {0, 0, 0, 10, 10, 0, 10, 10, 0, 0, 10, 0, 0},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0, 0, 0, 10, 10, 0, 10, 10, 0, 0, 10, 0, 0},
       "DDDCCDCCDDCDD", "DDDDDDDDDDDDD", "DDDCCDCCDDCDD", {100, 100, 100, 100}},
  };
  for (const auto& c : kCases) {
    for (int p = 0; p < kPersons; ++p) {
      HandOffRecord record = record_with(p, c.birth, c.current);
      Profile prof;
      profile::compute_indicators(record, prof);
      const auto& person = prof.persons[p];
      const std::string row = std::string(c.name) + ", person " + std::to_string(p);
      EXPECT_EQ(c.birth_scores, person.indicator_score[profile::kBirth]) << row;
      EXPECT_EQ(c.current_scores, person.indicator_score[profile::kCurrent]) << row;
      EXPECT_EQ(c.combined_scores, person.indicator_score[profile::kCombined]) << row;
      EXPECT_EQ(c.birth_levels, levels_text(person.indicator_level[profile::kBirth])) << row;
      EXPECT_EQ(c.current_levels, levels_text(person.indicator_level[profile::kCurrent])) << row;
      EXPECT_EQ(c.combined_levels, levels_text(person.indicator_level[profile::kCombined])) << row;
      EXPECT_EQ(c.weight_cap, person.weight_cap) << row;
      // The other person had no core numbers.
      const auto& other = prof.persons[1 - p];
      // Without core numbers the scores are 0, hence thirteen D's, and nothing is cut, hence four
      // entries of 100. A value written to the wrong person would show here.
      EXPECT_EQ("DDDDDDDDDDDDD", levels_text(other.indicator_level[profile::kCombined])) << row;
      EXPECT_EQ((std::array<float, 4>{100, 100, 100, 100}), other.weight_cap) << row;
    }
  }
}

TEST(Indicators, MarkersWrittenIntoTheRecord) {
  // The last digit of the text picks the family: 2, 6 and 9 give 0; 1, 4 and 8 give 1; 3 and 5
  // give 2; 7 gives 3. So 11/2 goes with 2, but a plain 11 goes with 1, and 20 ends in 0 and gets
  // no marker. The master marker is 3 for 11 and 22 and stays empty for 33/6.
  struct Case {
    const char* core;
    const char* family;
    const char* master;
  };
  const Case kCases[] = {
      {"2", "0", ""},    {"6", "0", ""},    {"9", "0", ""},     {"1", "1", ""},    {"4", "1", ""},
      {"8", "1", ""},    {"3", "2", ""},    {"5", "2", ""},     {"7", "3", ""},    {"11/2", "0", "3"},
      {"22/4", "1", "3"}, {"11", "1", "3"}, {"13/4", "1", ""},  {"", "", ""},      {"20", "", ""},
      {"x", "", ""},     {" 22", "0", "3"}, {"33/6", "0", ""},
  };
  for (const auto& c : kCases) {
    // Each position of each person and name variant, with old markers in place.
    for (int k = 0; k < kCorePositions; ++k) {
      HandOffRecord record;
      for (auto& person : record.number_table)
        for (auto& variant : person) {
          // The Z's play the part of markers from an earlier run. A missing or unknown core number
          // has to clear them, not leave them standing.
          variant[kFamilyMarkerRow] = {"Z", "Z", "Z", "Z"};
          variant[kMasterMarkerRow] = {"Z", "Z", "Z", "Z"};
          // The number goes to position k in the tables of both persons and both variants, so one
          // call covers the four of them.
          variant[kCoreRow][k] = c.core;
        }
      Profile prof;
      profile::compute_indicators(record, prof);
      for (int p = 0; p < kPersons; ++p)
        for (int v = 0; v < kNameVariants; ++v) {
          const auto& table = record.number_table[p][v];
          const std::string row = std::string("\"") + c.core + "\" at " + std::to_string(p) + "/" +
                                  std::to_string(v) + "/" + std::to_string(k);
          for (int m = 0; m < kCorePositions; ++m) {
            // The three positions without a core number must have both markers emptied.
            EXPECT_EQ(m == k ? c.family : "", table[kFamilyMarkerRow][m]) << row << " position " << m;
            EXPECT_EQ(m == k ? c.master : "", table[kMasterMarkerRow][m]) << row << " position " << m;
          }
        }
    }
  }
}

}  // namespace

}  // namespace affinity
