/*
 * Checks how the levels of indicators 0 and 5, together with a 6-9 mark and a number mark, become
 * a letter, and how letters become passage keys. The levels pick a group of letters and the marks
 * pick within it, so many rows start from the same levels and move one input across its limit.
 * Birth and current name go through the same function but have separate tables, because the weight
 * caps apply to the current name. The later tests join the two names, remap pair keys and check
 * the ordered keys of a run.
 */
#include <gtest/gtest.h>

#include "chapters/chapter_fixture.h"
#include "chapters/chapter_run.h"
#include "chapters/chapter_rules.h"

namespace affinity {

namespace {

using namespace chapter_testing;

// Covers all three variants, so tests of either name can start here. Without marks the result is
// E, and F, G and H differ from it by marks alone, so the letter tells which marks were found.
void levels_aa(Persons& x) { x.level(0, 'A').level(5, 'A'); }

// The birth name's letter. At levels (A, A): E no mark, F 6-9 mark, H number
// mark, G both.
const LetterCase kBirthCases[] = {
    {"E: levels A, A and no mark", [](Persons& x) { levels_aa(x); }, "E"},
    {"F: a first core number 9", [](Persons& x) { levels_aa(x); x.cores(kBirth, {"9", "", "", ""}); }, "F"},
    {"E: a first core number 18/9 is not 9", [](Persons& x) { levels_aa(x); x.cores(kBirth, {"18/9", "", "", ""}); }, "E"},
    {"F: five letters of value 9", [](Persons& x) { levels_aa(x); x.count(9, 5); }, "F"},
    {"H: s4 + s8 reach 30", [](Persons& x) { levels_aa(x); x.score(kBirth, 4, 10).score(kBirth, 8, 20); }, "H"},
    {"E: s4 + s8 at 20", [](Persons& x) { levels_aa(x); x.score(kBirth, 4, 10).score(kBirth, 8, 10); }, "E"},
    {"H: s8 20 with a repeated 2", [](Persons& x) { levels_aa(x); x.score(kBirth, 8, 20).repeat(kBirth, 2); }, "H"},
    {"H: s4 20 with a repeated 7", [](Persons& x) { levels_aa(x); x.score(kBirth, 4, 20).repeat(kBirth, 7); }, "H"},
    {"H: a 1 weighing 30, repeated", [](Persons& x) { levels_aa(x); x.cores(kBirth, {"5", "1", "", ""}).repeat(kBirth, 1); }, "H"},
    {"E: a 1 weighing 20, repeated", [](Persons& x) { levels_aa(x); x.cores(kBirth, {"5", "5", "1", ""}).repeat(kBirth, 1); }, "E"},
    {"H: an 8 weighing 40, repeated", [](Persons& x) { levels_aa(x); x.cores(kBirth, {"8", "", "", ""}).repeat(kBirth, 8); }, "H"},
    {"E: a repeated 8 that is no core number 8",
     [](Persons& x) { levels_aa(x); x.cores(kBirth, {"17/8", "", "", ""}).repeat(kBirth, 8); }, "E"},
    {"H: the 19 weighing 30 with its karmic mark",
     [](Persons& x) { levels_aa(x); x.cores(kBirth, {"2", "19/1", "", ""}).karmic(kBirth, 1, "19"); }, "H"},
    {"H: the 16 weighing 20 with its karmic mark",
     [](Persons& x) { levels_aa(x); x.cores(kBirth, {"2", "3", "16/7", ""}).karmic(kBirth, 7, "16"); }, "H"},
    {"H: the birth name's 13 is not capped",
     [](Persons& x) { levels_aa(x); x.cores(kBirth, {"13/4", "", "", ""}).karmic(kBirth, 4, "13").cap(1, 20); }, "H"},
    {"H: indicator 1 at A", [](Persons& x) { levels_aa(x); x.level(1, 'A', {kBirth}); }, "H"},
    {"H: five letters of value 1", [](Persons& x) { levels_aa(x); x.count(1, 5); }, "H"},
    {"H: four letters of value 4", [](Persons& x) { levels_aa(x); x.count(4, 4); }, "H"},
    {"E: three letters of value 4", [](Persons& x) { levels_aa(x); x.count(4, 3).count(8, 2).count(1, 4); }, "E"},
    {"G: both marks", [](Persons& x) { levels_aa(x); x.count(8, 3).repeat(kBirth, 6); }, "G"},
    {"J: levels B, B", [](Persons& x) { x.level(0, 'B').level(5, 'B'); }, "J"},
    {"K: levels B, A with the 6-9 mark", [](Persons& x) { x.level(0, 'B').level(5, 'A').repeat(kBirth, 9); }, "K"},
    {"L: levels C, A with both marks", [](Persons& x) { x.level(0, 'C').level(5, 'A').repeat(kBirth, 6).count(8, 3); }, "L"},
    {"M: levels B, B with the number mark", [](Persons& x) { x.level(0, 'B').level(5, 'B').count(8, 3); }, "M"},
    {"N: levels C, B whatever the marks", [](Persons& x) { x.level(0, 'C').level(5, 'B').repeat(kBirth, 6).count(8, 3); }, "N"},
    {"N: levels C, C without the number mark", [](Persons& x) { x.level(0, 'C').level(5, 'C').repeat(kBirth, 6); }, "N"},
    {"P: levels C, C with it", [](Persons& x) { x.level(0, 'C').level(5, 'C').count(8, 3); }, "P"},
    {"N: levels D, A without it", [](Persons& x) { x.level(5, 'A'); }, "N"},
    {"P: levels D, B with it", [](Persons& x) { x.level(5, 'B').count(8, 3); }, "P"},
    {"P: levels D, D", [](Persons&) {}, "P"},
    {"J: age 40 and main digit 6 lift both levels", [](Persons& x) { x.age(40).main("6"); }, "J"},
    {"N: main digit 3 lifts only the second", [](Persons& x) { x.age(40).main("12/3"); }, "N"},
    {"P: no lift at age 39", [](Persons& x) { x.age(39).main("6"); }, "P"},
    {"J: a lift keeps a second level A", [](Persons& x) { x.level(5, 'A').age(40).main("2"); }, "J"},
};

// The current name's sums above the cap take the cap, rounded.
const LetterCase kCurrentCases[] = {
    {"H: 13 weighing 40 capped at 30 still counts",
     [](Persons& x) { levels_aa(x); x.cores(kCurrent, {"13/4", "", "", ""}).karmic(kCurrent, 4, "13").cap(1, 30); }, "H"},
    {"H: a cap of 29.6 rounds to 30",
     [](Persons& x) { levels_aa(x); x.cores(kCurrent, {"13/4", "", "", ""}).karmic(kCurrent, 4, "13").cap(1, 29.6f); }, "H"},
    {"E: a cap of 29.4 rounds to 29",
     [](Persons& x) { levels_aa(x); x.cores(kCurrent, {"13/4", "", "", ""}).karmic(kCurrent, 4, "13").cap(1, 29.4f); }, "E"},
    {"E: the 16 takes the cap of indicator 3",
     [](Persons& x) { levels_aa(x); x.cores(kCurrent, {"16/7", "", "", ""}).karmic(kCurrent, 7, "16").cap(3, 19); }, "E"},
    {"H: and not that of indicator 1",
     [](Persons& x) { levels_aa(x); x.cores(kCurrent, {"16/7", "", "", ""}).karmic(kCurrent, 7, "16").cap(1, 10); }, "H"},
    {"E: the 1 takes the cap of indicator 1",
     [](Persons& x) { levels_aa(x); x.cores(kCurrent, {"1", "", "", ""}).repeat(kCurrent, 1).cap(1, 20); }, "E"},
};

// A core number weighs 40 in the first place, 30 in the second and 20 in the third. A repeated 1
// needs 30 for the number mark: in second place it gives H, in third place the letter stays E. A
// 16 with its karmic mark already counts at 20. Letter counts have limits of their own, five for
// value 1, four for 4 and three for 8; the row with 4, 3 and 2 letters stays one below each and
// gives E.
TEST(Chapter2P6, VariantLetterRules) {
  // The first person has nine letters of each value, enough for both marks, so a rule that took
  // the counts from index 0 would turn the E rows into G. The lift rows start from D, D: main
  // digit 6 brings both levels to B and gives J, digit 3 brings only the second there and gives N.
  expect_letters(kBirthCases, [](Persons& x) { return chapters::variant_letter_2p6(x.record, x.person(), 1, kBirth); });
  // Each number stands in the first place and weighs 40, so the cap decides. A cap of 29.6 turns
  // 40 into 30, which still reaches the limit for a 13; 29.4 turns it into 29, which does not. The
  // 16 has the lower limit of 20, so its failing row needs a cap of 19.
  expect_letters(kCurrentCases, [](Persons& x) { return chapters::variant_letter_2p6(x.record, x.person(), 1, kCurrent); });
}

TEST(Chapter2P6, TheHigherRankedVariantLetterWins) {
  // Letter counts belong to the person, not to one name, so count(8, 3) gives both names the
  // number mark, and the repeat set on one name makes them differ. In the second row the birth
  // name has both marks and gives G, the current name gives H. The last two rows swap the name
  // that holds the 6-9 mark; L wins both times, so it does not matter which name brings it.
  const LetterCase kCases[] = {
      {"birth N, current E: E", [](Persons& x) { x.level(0, 'C', {kBirth}).level(5, 'B', {kBirth}).level(0, 'A', {kCurrent}).level(5, 'A', {kCurrent}); }, "E"},
      {"birth G, current H: G", [](Persons& x) { levels_aa(x); x.count(8, 3).repeat(kBirth, 6); }, "G"},
      {"birth P, current N: N", [](Persons& x) { x.level(5, 'A', {kCurrent}); }, "N"},
      // M and L differ by the 6-9 mark alone; L ranks higher.
      {"birth M, current L: L", [](Persons& x) { x.level(0, 'B').level(5, 'B').count(8, 3).repeat(kCurrent, 6); }, "L"},
      {"birth L, current M: L", [](Persons& x) { x.level(0, 'B').level(5, 'B').count(8, 3).repeat(kBirth, 6); }, "L"},
  };
  expect_letters(kCases, [](Persons& x) { return chapters::letter_2p6(x.record, x.person(), 1); });
}

TEST(Chapter2P6, PairKeys) {
  // When the letters come from two different groups among E-F, G-H, J-K and L-M, each is replaced
  // by the first of its group: 26F-M becomes 26E-L. Within one group the difference is kept, as in
  // 26E-F. With N or P on one side, the other letter no longer matters and the key is 26E-N.
  const KeyCase kKeys[] = {
      {"26E-H", "26E-G"}, {"26F-G", "26E-G"}, {"26F-H", "26E-G"}, {"26E-K", "26E-J"}, {"26F-J", "26E-J"},
      {"26F-K", "26E-J"}, {"26E-M", "26E-L"}, {"26F-L", "26E-L"}, {"26F-M", "26E-L"}, {"26G-K", "26G-J"},
      {"26H-J", "26G-J"}, {"26H-K", "26G-J"}, {"26G-M", "26G-L"}, {"26H-L", "26G-L"}, {"26H-M", "26G-L"},
      {"26J-M", "26J-L"}, {"26K-L", "26J-L"}, {"26K-M", "26J-L"},
      // A letter from E to M with N or P.
      {"26E-N", "26E-N"}, {"26E-P", "26E-N"}, {"26G-P", "26E-N"}, {"26M-N", "26E-N"}, {"26K-P", "26E-N"},
      // As built.
      {"26E-F", "26E-F"}, {"26G-H", "26G-H"}, {"26J-K", "26J-K"}, {"26L-M", "26L-M"}, {"26H-H", "26H-H"},
      {"26E-G", "26E-G"}, {"26N-N", "26N-N"}, {"26N-P", "26N-P"}, {"26P-P", "26P-P"},
  };
  for (const KeyCase& c : kKeys) EXPECT_EQ(c.looked_up, chapters::remap_2p6(c.built)) << c.built;
}

TEST(Chapter2P6, Passages) {
  // The repeat is set on the birth name alone, so the current name gives J, and K must outrank it.
  auto k = [](Persons& x) { x.level(0, 'B').level(5, 'B').repeat(kBirth, 6); };
  auto e = [](Persons& x) { levels_aa(x); };
  auto g = [](Persons& x) { levels_aa(x); x.count(8, 3).repeat(kBirth, 6); };
  auto p = [](Persons&) {};
  auto h = [](Persons& x) { levels_aa(x); x.count(8, 3); };
  // Single keys keep person order and the letters as found; the pair key is put in letter order
  // first and then remapped. K and E therefore give 26K and 26EX, and 26E-K is looked up as 26E-J.
  // G and P end at 26E-N although neither person has E or N.
  const RunCase kRuns[] = {
      {"K and E, exchanged", k, e, {"H2P6", "26K", "26EX", "26E-J"}},
      {"G and P", g, p, {"H2P6", "26G", "26PX", "26E-N"}},
      {"H and H", h, h, {"H2P6", "26H-H"}},
  };
  expect_passage_keys(kRuns, chapter_of("2P6"));
}

}  // namespace

}  // namespace affinity
