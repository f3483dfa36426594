/*
 * Checks how the combined level of indicator 1, the weight of the core numbers ending in 1 or 8,
 * the marks and the main number settle a letter for each name, and how the two names' letters are
 * merged by a ranking. A name can end without a letter, so the merge also has to cover the case
 * where neither name has one. The pair key is then remapped, and the run shows that it is the one
 * passage after the heading. Weight limits depend on the level, which is why similar core numbers
 * recur under different levels.
 */
#include <gtest/gtest.h>

#include "chapters/chapter_fixture.h"
#include "chapters/chapter_run.h"
#include "chapters/key_scheme.h"
#include "chapters/chapter_rules.h"

namespace affinity {

namespace {

using namespace chapter_testing;

// The birth name's letter; W is the weight of its core numbers ending in 1 or
// 8, the level is the combined level of indicator 1.
const LetterCase kBirthCases[] = {
    {"J: level A, 1 and 8 weigh 70, no marks", [](Persons& x) { x.level(1, 'A').cores(kBirth, {"1", "8", "", ""}); }, "J"},
    {"none: level A, only 1s weigh 70", [](Persons& x) { x.level(1, 'A').cores(kBirth, {"1", "10/1", "", ""}); }, ""},
    {"K: high and marked", [](Persons& x) { x.level(1, 'A').cores(kBirth, {"1", "8", "", ""}).repeat(kBirth, 4); }, "K"},
    {"J: the current name's repeat does not mark the birth name",
     [](Persons& x) { x.level(1, 'A').cores(kBirth, {"1", "8", "", ""}).repeat(kCurrent, 4); }, "J"},
    {"L: high, marked, main number 10/1",
     [](Persons& x) { x.level(1, 'A').cores(kBirth, {"1", "8", "", ""}).repeat(kBirth, 8).main("10/1"); }, "L"},
    {"K: main number 19/1 gives no main flag",
     [](Persons& x) { x.level(1, 'A').cores(kBirth, {"1", "8", "", ""}).repeat(kBirth, 8).main("19/1"); }, "K"},
    {"J: level A, 1 and 8 weigh exactly 50", [](Persons& x) { x.level(1, 'A').cores(kBirth, {"1", "", "", "8"}); }, "J"},
    {"M: level A, W 20", [](Persons& x) { x.level(1, 'A').cores(kBirth, {"", "", "1", ""}); }, "M"},
    {"M: level A, W 30, not marked", [](Persons& x) { x.level(1, 'A').cores(kBirth, {"", "1", "", ""}); }, "M"},
    {"N: mid, marked by the combined 19",
     [](Persons& x) { x.level(1, 'A').cores(kBirth, {"", "1", "", ""}).karmic(kCombined, 1, "19"); }, "N"},
    {"P: mid, marked, main number 1",
     [](Persons& x) { x.level(1, 'A').cores(kBirth, {"", "1", "", ""}).karmic(kCombined, 4, "13").main("1"); }, "P"},
    {"N: level A, W 10", [](Persons& x) { x.level(1, 'A').cores(kBirth, {"", "", "", "8"}); }, "N"},
    {"P: level A, W 10, main number 8", [](Persons& x) { x.level(1, 'A').cores(kBirth, {"", "", "", "8"}).main("8"); }, "P"},
    {"J: level B, W 60", [](Persons& x) { x.level(1, 'B').cores(kBirth, {"1", "", "8", ""}); }, "J"},
    {"M: level B, W 50", [](Persons& x) { x.level(1, 'B').cores(kBirth, {"1", "", "", "8"}); }, "M"},
    {"M: level B, W 10", [](Persons& x) { x.level(1, 'B').cores(kBirth, {"", "", "", "1"}); }, "M"},
    {"Q: level B, W 0, no 4 marked", [](Persons& x) { x.level(1, 'B').cores(kBirth, {"4", "", "", ""}); }, "Q"},
    {"R: level B, W 0, the variant's karmic 13", [](Persons& x) { x.level(1, 'B').karmic(kBirth, 4, "13"); }, "R"},
    {"S: and main number 1", [](Persons& x) { x.level(1, 'B').karmic(kBirth, 4, "13").main("1"); }, "S"},
    {"Q: the other name's karmic 13 is not read", [](Persons& x) { x.level(1, 'B').karmic(kCurrent, 4, "13"); }, "Q"},
    {"R: level B, W 0, a repeated 4", [](Persons& x) { x.level(1, 'B').repeat(kBirth, 4); }, "R"},
    {"Q: level C", [](Persons& x) { x.level(1, 'C'); }, "Q"},
    {"S: level C, main number 1", [](Persons& x) { x.level(1, 'C').main("1"); }, "S"},
    {"T: level D, main number 19/1", [](Persons& x) { x.main("19/1"); }, "T"},
    {"U: level D, main number 10/1", [](Persons& x) { x.main("10/1"); }, "U"},
    {"N: level D, five letters of value 1", [](Persons& x) { x.count(1, 5); }, "N"},
    {"P: and main number 8", [](Persons& x) { x.count(1, 5).main("8"); }, "P"},
    {"T: four letters of value 1, two of 8", [](Persons& x) { x.count(1, 4).count(8, 2); }, "T"},
    {"N: level B, W 0, three letters of value 8", [](Persons& x) { x.level(1, 'B').count(8, 3); }, "N"},
    {"J: the birth name is not capped", [](Persons& x) { x.level(1, 'B').cores(kBirth, {"1", "8", "1", "8"}).cap(1, 30); }, "J"},
};

// The current name's weight above the cap takes the cap, rounded.
const LetterCase kCurrentCases[] = {
    {"J: 1, 8, 1, 8 capped at 59.6 weigh 60", [](Persons& x) { x.level(1, 'B').cores(kCurrent, {"1", "8", "1", "8"}).cap(1, 59.6f); }, "J"},
    {"M: capped at 59.4 they weigh 59", [](Persons& x) { x.level(1, 'B').cores(kCurrent, {"1", "8", "1", "8"}).cap(1, 59.4f); }, "M"},
    {"M: level A, 1 and 8 capped at 49.4 weigh 49",
     [](Persons& x) { x.level(1, 'A').cores(kCurrent, {"1", "8", "", ""}).cap(1, 49.4f); }, "M"},
    {"K: the current name's repeated 8 marks it",
     [](Persons& x) { x.level(1, 'A').cores(kCurrent, {"1", "8", "", ""}).repeat(kCurrent, 8); }, "K"},
};

TEST(Chapter3P3, VariantLetterRules) {
  // The four places weigh 40, 30, 20 and 10. At level A a weight of 50 is already high, so 1 and 8
  // in the first and last place give J; at level B the same 50 gives M, and 60 is needed for J.
  // High at level A also needs both a 1 and an 8: 1 and 10/1 weigh 70 and give no letter. The main
  // flag moves K to L, N to P, R to S and T to U; 1, 8 and 10/1 set it, 19/1 does not.
  expect_letters(kBirthCases, [](Persons& x) { return chapters::variant_letter_3p3(x.record, x.person(), 1, kBirth); });
  // Four core numbers weigh 40 + 30 + 20 + 10 = 100. A cap of 59.6 makes that 60, just high at
  // level B, and 59.4 makes it 59, which gives M. At level A the weight of 70 capped at 49.4
  // becomes 49, one below the limit of 50. The birth table holds the counterpart, where the same
  // four numbers keep their 100 despite a cap of 30.
  expect_letters(kCurrentCases, [](Persons& x) { return chapters::variant_letter_3p3(x.record, x.person(), 1, kCurrent); });
}

TEST(Chapter3P3, TheVariantLetterLatestInTheOrderWins) {
  // In the second row both names weigh 70 at level A, but one has only 1s and the other only 8s,
  // so neither gives a letter. The names are judged apart: a 1 from one and an 8 from the other do
  // not add up to J, and the person gets ERR.
  const LetterCase kCases[] = {
      {"birth M, current K: K",
       [](Persons& x) { x.level(1, 'A').cores(kBirth, {"", "1", "", ""}).cores(kCurrent, {"1", "8", "", ""}).repeat(kCurrent, 4); }, "K"},
      {"no letter in either name: ERR",
       [](Persons& x) { x.level(1, 'A').cores(kBirth, {"1", "1", "", ""}).cores(kCurrent, {"8", "8", "", ""}); }, "ERR"},
  };
  expect_letters(kCases, [](Persons& x) { return chapters::letter_3p3(x.record, x.person(), 1); });
  // Letters that one person's two names cannot give together.
  EXPECT_EQ("Q", chapters::merge_by_rank(chapters::kRank3p3, "T", "Q"));
  // The winner is the first argument here and the second in the check before, so the ranking
  // decides and not the position. L comes later in the order than U, as Q does than T.
  EXPECT_EQ("L", chapters::merge_by_rank(chapters::kRank3p3, "L", "U"));
}

TEST(Chapter3P3, PairKeys) {
  // T is looked up as Q and U as S, on both sides where both occur: 33T-U becomes 33Q-S and 33U-U
  // becomes 33S-S. The exceptions are 33R-T and 33S-T, which stay as built although 33R-U and
  // 33S-U are remapped, so T cannot simply be replaced wherever it stands.
  const KeyCase kKeys[] = {
      {"33J-T", "33J-Q"}, {"33J-U", "33J-S"}, {"33K-T", "33K-Q"}, {"33K-U", "33K-S"}, {"33L-T", "33L-Q"},
      {"33L-U", "33L-S"}, {"33M-T", "33M-Q"}, {"33M-U", "33M-S"}, {"33N-T", "33N-Q"}, {"33N-U", "33N-S"},
      {"33P-T", "33P-Q"}, {"33P-U", "33P-S"}, {"33Q-T", "33Q-Q"}, {"33T-T", "33Q-Q"}, {"33Q-U", "33Q-S"},
      {"33T-U", "33Q-S"}, {"33R-U", "33R-S"}, {"33S-U", "33S-S"}, {"33U-U", "33S-S"}, {"33R-T", "33R-T"},
      {"33S-T", "33S-T"}, {"33J-J", "33J-J"}, {"33J-Q", "33J-Q"},
  };
  for (const KeyCase& c : kKeys) EXPECT_EQ(c.looked_up, chapters::remap_3p3(c.built)) << c.built;
}

TEST(Chapter3P3, OnlyThePairPassage) {
  // Different letters add no key for either person here, so the exchange shows in the pair key
  // alone: Q for the first person and J for the second give 33J-Q. In the second row both main
  // numbers set the flag at level D, each person gets U, and 33U-U is looked up as 33S-S.
  const RunCase kRuns[] = {
      {"Q and J, exchanged", [](Persons& x) { x.level(1, 'C'); },
       [](Persons& x) { x.level(1, 'A').cores(kBirth, {"1", "8", "", ""}); }, {"H3P3", "33J-Q"}},
      {"U and U", [](Persons& x) { x.main("1"); }, [](Persons& x) { x.main("10/1"); }, {"H3P3", "33S-S"}},
  };
  expect_passage_keys(kRuns, chapter_of("3P3"));
}

}  // namespace

}  // namespace affinity
