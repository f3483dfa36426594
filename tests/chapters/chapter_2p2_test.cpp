/*
 * Checks the rules of chapter 2P2: the letter a person gets from two levels and the marks A, B and
 * C, with age and main digit able to lift a level, and then the passage keys for two persons. The
 * letter table asks the letter rule directly. The later tests choose levels whose letters that
 * table establishes, run the chapter and compare the keys in order, so a wrong letter rule can
 * make them fail as well.
 */
#include <gtest/gtest.h>

#include "chapters/chapter_fixture.h"
#include "chapters/chapter_run.h"
#include "chapters/chapter_rules.h"

namespace affinity {

namespace {

using namespace chapter_testing;

// Indicator 5 is the first level, indicator 6 the second.
const LetterCase kCases[] = {
    {"both levels A keep ERR", [](Persons& x) { x.level(5, 'A').level(6, 'A'); }, "ERR"},
    {"J: first A, second C, no mark C", [](Persons& x) { x.level(5, 'A').level(6, 'C'); }, "J"},
    {"N: a repeated 8 is mark C", [](Persons& x) { x.level(5, 'A').level(6, 'C').repeat(kBirth, 8); }, "N"},
    {"N: three letters of value 8 are mark C", [](Persons& x) { x.level(5, 'A').level(6, 'D').count(8, 3); }, "N"},
    {"J: two letters of value 8 are not", [](Persons& x) { x.level(5, 'A').level(6, 'D').count(8, 2); }, "J"},
    {"N: a first birth core number ending in 7 is mark C",
     [](Persons& x) { x.level(5, 'A').level(6, 'C').cores(kBirth, {"16/7", "1", "", ""}); }, "N"},
    {"J: a first current core number 7 is not",
     [](Persons& x) { x.level(5, 'A').level(6, 'C').cores(kCurrent, {"7", "", "", ""}); }, "J"},
    // First A, second B: mark B decides between P (1) and S (0).
    {"P: equal levels take the birth marks", [](Persons& x) { x.level(5, 'A').level(6, 'B').karmic(kBirth, 5, "14"); }, "P"},
    {"S: a weaker birth level takes the current marks",
     [](Persons& x) { x.level(5, 'A').level(5, 'C', {kBirth}).level(6, 'B').repeat(kBirth, 5); }, "S"},
    {"P: equal levels, the higher current score wins",
     [](Persons& x) { x.level(5, 'A').level(6, 'B').repeat(kCurrent, 3); }, "P"},
    {"S: a stronger birth level keeps the birth marks",
     [](Persons& x) { x.level(5, 'A').level(5, 'B', {kCurrent}).level(6, 'B').repeat(kCurrent, 3); }, "S"},
    {"S: six letters of value 5 are no mark B", [](Persons& x) { x.level(5, 'A').level(6, 'B').count(5, 6); }, "S"},
    {"P: seven letters of value 5 are mark B", [](Persons& x) { x.level(5, 'A').level(6, 'B').count(5, 7); }, "P"},
    {"P: birth mark A with current mark B gives both marks",
     [](Persons& x) { x.level(5, 'A').level(6, 'B').repeat(kBirth, 2).repeat(kCurrent, 3); }, "P"},
    {"V: no crossing of the marks at first level D",
     [](Persons& x) { x.level(6, 'A').repeat(kBirth, 2).repeat(kCurrent, 3); }, "V"},
    {"ERR: first D, second A, marks A and B", [](Persons& x) { x.level(6, 'A').repeat(kBirth, 9).repeat(kBirth, 5); }, "ERR"},
    {"Q: first A, second B, marks B and C",
     [](Persons& x) { x.level(5, 'A').level(6, 'B').repeat(kBirth, 3).repeat(kBirth, 4); }, "Q"},
    {"R: first A, second B, mark C only", [](Persons& x) { x.level(5, 'A').level(6, 'B').karmic(kCurrent, 4, "13"); }, "R"},
    {"T: both B", [](Persons& x) { x.level(5, 'B').level(6, 'B'); }, "T"},
    {"T: first B, second D, mark C", [](Persons& x) { x.level(5, 'B').repeat(kCurrent, 1); }, "T"},
    {"S: first B, second D, no marks", [](Persons& x) { x.level(5, 'B'); }, "S"},
    {"ERR: first C, second B", [](Persons& x) { x.level(5, 'C').level(6, 'B'); }, "ERR"},
    {"U: first C, second A, marks (1,0,1)", [](Persons& x) { x.level(5, 'C').level(6, 'A').count(9, 5).repeat(kBirth, 8); }, "U"},
    {"V: first C, second A, marks (0,0,1)", [](Persons& x) { x.level(5, 'C').level(6, 'A').count(9, 4).repeat(kBirth, 8); }, "V"},
    // Age over 39 lifts a level C to B, each by its own main digits.
    {"U: age 40 and main digit 5 lift the first level",
     [](Persons& x) { x.level(5, 'C').level(6, 'A').repeat(kBirth, 3).age(40).main("14/5"); }, "U"},
    {"V: at age 39 the first level stays C",
     [](Persons& x) { x.level(5, 'C').level(6, 'A').repeat(kBirth, 3).age(39).main("14/5"); }, "V"},
    {"S: age 40 and main digit 7 lift the second level",
     [](Persons& x) { x.level(5, 'A').level(6, 'C').age(40).main("7"); }, "S"},
    {"J: main digit 5 does not lift the second level",
     [](Persons& x) { x.level(5, 'A').level(6, 'C').age(40).main("5"); }, "J"},
};

// The counted cases stand on either side of a bound: two letters of value 8 give J and three give
// N, six of value 5 give S and seven give P, four of value 9 give V and five give U. The lift is
// tried the same way: with levels A and C at age 40, main digit 7 raises the second level to B and
// gives S, while main digit 5 leaves it at C and gives J.
TEST(Chapter2P2, LetterRules) {
  // Only the letter is computed here. ERR is an expected result for combinations such as both
  // levels A, not a failure of the call.
  expect_letters(kCases, [](Persons& x) { return chapters::letter_2p2(x.record, x.person(), 1); });
}

// Two persons with the same letter get no passages of their own, only the heading and the pair's.
TEST(Chapter2P2, EqualLettersGiveOnlyThePairPassage) {
  Persons x;
  x.without_noise();
  // Both levels B give T whoever the person is, so setting the two alike is enough to make the
  // letters equal.
  x.as(0).level(5, 'B').level(6, 'B');
  x.as(1).level(5, 'B').level(6, 'B');
  ChapterRun run(x);
  EXPECT_EQ((Keys{"H2P2", "22T-T"}), run.keys_of(chapter_of("2P2")));
}

// The persons are set up against letter order on purpose, N before J, so that person order and
// letter order can be told apart.
TEST(Chapter2P2, PersonPassagesThenThePairInLetterOrder) {
  Persons x;
  x.without_noise();
  // The repeated 8 is mark C, the only difference between the two persons; it turns J into N.
  x.as(0).level(5, 'A').level(6, 'C').repeat(kBirth, 8);  // N
  x.as(1).level(5, 'A').level(6, 'C');                    // J
  ChapterRun run(x);
  // The single keys follow the persons, 22N and then 22JX with the second person's X, while the
  // pair key puts J before N.
  EXPECT_EQ((Keys{"H2P2", "22N", "22JX", "22J-N"}), run.keys_of(chapter_of("2P2")));
  // The run is left with the letters in the pair's order, not in that of the persons.
  EXPECT_EQ((chapters::Letters{"J", "N"}), run.run.chapter_letters);
}

// ERR goes through the same steps as a real letter: it gets a person key and takes its place in
// the pair, with no passage dropped.
TEST(Chapter2P2, UnclassifiedPersonKeysAreLookedUp) {
  Persons x;
  x.without_noise();
  x.as(0).level(5, 'B').level(6, 'B');  // T
  x.as(1).level(5, 'A').level(6, 'A');  // ERR
  ChapterRun run(x);
  // ERR comes before T in letter order, so the pair is 22ERR-T although the person with T is the
  // first.
  EXPECT_EQ((Keys{"H2P2", "22T", "22ERRX", "22ERR-T"}), run.keys_of(chapter_of("2P2")));
}

}  // namespace

}  // namespace affinity
