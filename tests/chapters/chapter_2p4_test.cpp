/*
 * Checks the chapter's rules in the order in which a result is built: the letter of one name, the
 * letter of a person from both names, the letters of the two persons, the remapping of pair keys,
 * and last the passage keys of a whole run. The letter tables run each row on a fresh Persons
 * whose setters change the second person, so no row can affect the next. The narrow tests show
 * which rule gives a letter, and the run at the end shows that the stages fit together.
 */
#include <gtest/gtest.h>

#include "chapters/chapter_fixture.h"
#include "chapters/chapter_run.h"
#include "chapters/chapter_rules.h"

namespace affinity {

namespace {

using namespace chapter_testing;

// The birth name's letter: s7 and the level of indicator 9 give the main
// level, s4 the seven level.
const LetterCase kVariantCases[] = {
    {"V: nothing", [](Persons&) {}, "V"},
    {"V: s7 10 keeps the main level D", [](Persons& x) { x.score(kBirth, 7, 10); }, "V"},
    {"U: s7 20 is main level C", [](Persons& x) { x.score(kBirth, 7, 20); }, "U"},
    {"Q: s7 30 is main level B", [](Persons& x) { x.score(kBirth, 7, 30); }, "Q"},
    {"J: s7 70 is main level A", [](Persons& x) { x.score(kBirth, 7, 70); }, "J"},
    {"Q: indicator 9 at B", [](Persons& x) { x.level(9, 'B', {kBirth}); }, "Q"},
    {"J: the stronger reading wins", [](Persons& x) { x.level(9, 'A', {kBirth}).score(kBirth, 7, 30); }, "J"},
    {"U: the current name's level is not read", [](Persons& x) { x.level(9, 'C', {kBirth}).level(9, 'A', {kCurrent}); }, "U"},
    {"V: s4 10 is seven level D", [](Persons& x) { x.score(kBirth, 4, 10); }, "V"},
    {"S: s4 20 is seven level C", [](Persons& x) { x.score(kBirth, 4, 20); }, "S"},
    {"S: s4 30 without the karmic 16", [](Persons& x) { x.score(kBirth, 4, 30); }, "S"},
    {"T: s4 30 with the karmic 16 and a repeated 9",
     [](Persons& x) { x.score(kBirth, 4, 30).karmic(kBirth, 7, "16").repeat(kBirth, 9); }, "T"},
    {"L: extra number 2 is the 2 mark", [](Persons& x) { x.level(9, 'A', {kBirth}).extra(2); }, "L"},
    {"J: extra number 3 is not", [](Persons& x) { x.level(9, 'A', {kBirth}).extra(3); }, "J"},
    {"J: three letters of value 2 are not", [](Persons& x) { x.level(9, 'A', {kBirth}).count(2, 3); }, "J"},
    {"K: a repeated 6", [](Persons& x) { x.level(9, 'A', {kBirth}).repeat(kBirth, 6); }, "K"},
    {"K: five letters of value 9", [](Persons& x) { x.level(9, 'A', {kBirth}).count(9, 5); }, "K"},
    {"J: four letters of value 9 are not", [](Persons& x) { x.level(9, 'A', {kBirth}).count(9, 4); }, "J"},
    {"N: 6-9 mark and four letters of value 2", [](Persons& x) { x.level(9, 'A', {kBirth}).count(9, 5).count(2, 4); }, "N"},
    {"R: main level B with a repeated 9", [](Persons& x) { x.level(9, 'B', {kBirth}).repeat(kBirth, 9); }, "R"},
    {"S: main level B with a repeated 2", [](Persons& x) { x.level(9, 'B', {kBirth}).repeat(kBirth, 2); }, "S"},
    {"T: main level B, 6-9 mark, seven level C",
     [](Persons& x) { x.level(9, 'B', {kBirth}).repeat(kBirth, 6).score(kBirth, 4, 20); }, "T"},
    {"U: main level C does not read the 2 mark", [](Persons& x) { x.level(9, 'C', {kBirth}).repeat(kBirth, 2); }, "U"},
    {"Q: age 40 and main digit 9 lift level C", [](Persons& x) { x.level(9, 'C', {kBirth}).age(40).main("9"); }, "Q"},
    {"Q: and level D", [](Persons& x) { x.age(40).main("18/9"); }, "Q"},
    {"U: no lift at age 39", [](Persons& x) { x.level(9, 'C', {kBirth}).age(39).main("9"); }, "U"},
    {"U: no lift for main digit 7", [](Persons& x) { x.level(9, 'C', {kBirth}).age(40).main("7"); }, "U"},
};

TEST(Chapter2P4, VariantLetterRules) {
  // The index 1 and x.person() must mean the same person: letter counts and the extra number are
  // set in the record at that index, levels, scores and marks in the profile. The first person has
  // extra number 2 and nine letters of each value, so reading index 0 would spoil the J expected
  // for extra number 3.
  expect_letters(kVariantCases, [](Persons& x) { return chapters::variant_letter_2p4(x.record, x.person(), 1, kBirth); });
}

TEST(Chapter2P4, TheHigherRankedVariantLetterWins) {
  // The ranking does not follow the levels alone: K from level A beats S from level B, yet V from
  // level D beats U from level C.
  const LetterCase kCases[] = {
      {"birth S, current K: K",
       [](Persons& x) { x.level(9, 'B', {kBirth}).repeat(kBirth, 2).level(9, 'A', {kCurrent}).repeat(kCurrent, 6); }, "K"},
      {"birth N, current U: N",
       [](Persons& x) { x.level(9, 'A', {kBirth}).repeat(kBirth, 6).repeat(kBirth, 2).level(9, 'C', {kCurrent}); }, "N"},
      {"birth U, current V: V", [](Persons& x) { x.level(9, 'C', {kBirth}); }, "V"},
  };
  expect_letters(kCases, [](Persons& x) { return chapters::letter_2p4(x.record, x.person(), 1); });
}

TEST(Chapter2P4, TwoVBecomeTwoU) {
  Persons x;
  x.without_noise();
  EXPECT_EQ((chapters::Letters{"U", "U"}), chapters::classify_2p4(x.profile, x.record));
  // Without a list of variants, level sets all three. With the birth name alone at C, the current
  // name would still give V, which outranks U, and the second person would stay at V.
  x.as(1).level(9, 'C');
  EXPECT_EQ((chapters::Letters{"V", "U"}), chapters::classify_2p4(x.profile, x.record));
}

TEST(Chapter2P4, PairKeys) {
  // A U or V beside a letter from J to T is looked up as 24J-U, so 24K-U and 24S-V meet in one
  // key. 24V-V passes unchanged because classify_2p4, not the remapping, turns two V into two U.
  const KeyCase kKeys[] = {
      {"24J-V", "24J-U"}, {"24K-U", "24J-U"}, {"24K-V", "24J-U"}, {"24L-U", "24J-U"}, {"24L-V", "24J-U"},
      {"24N-U", "24J-U"}, {"24N-V", "24J-U"}, {"24Q-U", "24J-U"}, {"24Q-V", "24J-U"}, {"24L-T", "24L-S"},
      {"24R-V", "24J-U"}, {"24R-U", "24J-U"}, {"24S-V", "24J-U"}, {"24S-U", "24J-U"}, {"24T-V", "24J-U"},
      {"24T-U", "24J-U"}, {"24U-V", "24U-V"}, {"24U-U", "24U-U"}, {"24J-U", "24J-U"}, {"24K-T", "24K-T"},
      {"24L-S", "24L-S"}, {"24V-V", "24V-V"},
  };
  for (const KeyCase& c : kKeys) EXPECT_EQ(c.looked_up, chapters::remap_2p4(c.built)) << c.built;
}

TEST(Chapter2P4, Passages) {
  auto u = [](Persons& x) { x.level(9, 'C'); };
  auto v = [](Persons&) {};
  // The repeats belong to the birth name. The current name, at level A without marks, gives J, and
  // N has to outrank it for the run below.
  auto n = [](Persons& x) { x.level(9, 'A').repeat(kBirth, 6).repeat(kBirth, 2); };
  // Different letters give one key per person in person order, the second ending in X, and then
  // the pair key. For V and N the pair is put in letter order as 24N-V and looked up as 24J-U,
  // while 24V and 24NX keep the letters as found. Equal letters skip the single keys.
  const RunCase kRuns[] = {
      {"V and V become U and U", v, v, {"H2P4", "24U-U"}},
      {"U and V", u, v, {"H2P4", "24U", "24VX", "24U-V"}},
      {"V and N, exchanged and shared", v, n, {"H2P4", "24V", "24NX", "24J-U"}},
  };
  expect_passage_keys(kRuns, chapter_of("2P4"));
}

}  // namespace

}  // namespace affinity
