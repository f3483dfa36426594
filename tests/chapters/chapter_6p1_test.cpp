/*
 * Checks a letter that depends on the pattern of four combined levels in one person, the remapping
 * of letter pairs and the keys of a run. The patterns are written as four-character strings, and a
 * pattern that fits no letter gives ERR, which still takes part in the pair key.
 */
#include <gtest/gtest.h>

#include <string>

#include "chapters/chapter_fixture.h"
#include "chapters/chapter_run.h"
#include "chapters/chapter_rules.h"

namespace affinity {

namespace {

using namespace chapter_testing;

// Sets the combined levels of indicators 0 to 3 (c, p, e, s) from "cpes".
void family_levels(Persons& x, const std::string& cpes) {
  // The string needs at least four characters, since the index is not checked. "BDCD" sets
  // indicator 0 to B, 1 to D, 2 to C and 3 to D.
  for (int t = 0; t < 4; ++t) x.level(t, cpes[static_cast<std::size_t>(t)], {kCombined});
}

TEST(Chapter6P1, LetterRules) {
  struct Case {
    const char* cpes;
    const char* want;
  };
  // The place of a level matters, not just how often it occurs: BCDC gives E, but CBDC gives ERR.
  const Case kCases[] = {
      {"BDCD", "E"},  {"BCDC", "E"},  {"ADDD", "E"},  {"DADD", "F"},  {"DDAD", "G"},  {"DDDA", "H"},
      {"ABBA", "J"},  {"BADA", "K"},  {"ABDD", "Q"},  {"BBDB", "Q"},  {"BABD", "Q"},  {"BDAD", "R"},
      {"BDBB", "R"},  {"BDDA", "S"},  {"BBDA", "S"},  {"ADBB", "S"},  {"DBAD", "T"},  {"DABB", "T"},
      {"BBAD", "T"},  {"DBDA", "U"},  {"BADB", "U"},  {"DBBA", "U"},  {"DDBA", "V"},  {"BDAB", "V"},
      {"BBBB", "W"},  {"ABBB", "W"},  {"BABB", "W"},  {"AADD", "ERR"}, {"CBDC", "ERR"}, {"AAAA", "ERR"},
      {"DDDD", "ERR"}, {"AAAD", "ERR"},
  };
  for (const Case& c : kCases) {
    Persons x;
    family_levels(x, c.cpes);
    // Only the combined levels are read.
    for (int t = 0; t < 4; ++t) x.level(t, 'A', {kBirth, kCurrent});
    // Reading the birth or current levels would turn each row into AAAA, which gives ERR.
    EXPECT_EQ(c.want, chapters::letter_6p1(x.person())) << c.cpes;
  }
}

TEST(Chapter6P1, LetterPairs) {
  // S is looked up as J and U as K, so S-U becomes J-K. K-S and T-U stay as built. The prefix 61
  // is not part of these pairs.
  const KeyCase kPairs[] = {
      {"E-S", "E-J"}, {"E-U", "E-K"}, {"F-S", "F-J"}, {"F-U", "F-K"}, {"G-S", "G-J"}, {"G-U", "G-K"},
      {"H-S", "H-J"}, {"H-U", "H-K"}, {"J-S", "J-J"}, {"S-S", "J-J"}, {"J-U", "J-K"}, {"S-U", "J-K"},
      {"K-U", "K-K"}, {"U-U", "K-K"}, {"S-T", "J-T"}, {"S-V", "J-V"}, {"S-W", "J-W"}, {"U-V", "K-V"},
      {"U-W", "K-W"}, {"K-S", "K-S"}, {"J-J", "J-J"}, {"E-E", "E-E"}, {"T-U", "T-U"},
  };
  for (const KeyCase& c : kPairs) EXPECT_EQ(c.looked_up, chapters::remap_6p1(c.built)) << c.built;
}

TEST(Chapter6P1, ClosingPassageAfterC1) {
  struct Case {
    const char* first;
    const char* second;
    Keys want;
  };
  const Case kRuns[] = {
      {"BDDA", "ABBA", {"H6P1", "C1", "61J-J"}},  // S and J
      {"BADA", "BDDA", {"H6P1", "C1", "61K-S"}},  // K and S
      {"DBDA", "DBDA", {"H6P1", "C1", "61K-K"}},  // U and U
      {"BBBB", "AADD", {"H6P1", "C1", "61ERR-W"}},
  };
  for (const Case& c : kRuns) {
    Persons x;
    x.without_noise();
    // Both calls change the same object; as(0) and as(1) only switch the person that the setters
    // write to.
    family_levels(x.as(0), c.first);
    family_levels(x.as(1), c.second);
    ChapterRun run(x);
    // C1 stands before the pair key even when one person has ERR. S and J are put in order as J-S
    // and looked up as J-J, giving 61J-J.
    EXPECT_EQ(c.want, run.keys_of(chapter_of("6P1"))) << c.first << " " << c.second;
  }
}

}  // namespace

}  // namespace affinity
