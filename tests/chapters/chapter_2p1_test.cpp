/*
 * Checks the rules of chapter 2P1: the letter a person gets from two levels, age, main digit, core
 * numbers and repeated or counted values, then the key a pair is looked up by, and last the
 * passage keys for two persons. The letter cases set up a person by a chain of calls and ask the
 * letter rule directly. The passage cases set up both persons and run the chapter, so there the
 * letters, their order and the pair keys work together.
 */
#include <gtest/gtest.h>

#include "chapters/chapter_fixture.h"
#include "chapters/chapter_run.h"
#include "chapters/chapter_rules.h"

namespace affinity {

namespace {

using namespace chapter_testing;

// Indicator 0 is the first level, indicator 5 the second.
const LetterCase kCases[] = {
    {"R: age 45 and main digit 6 lift both levels", [](Persons& x) { x.level(0, 'C').level(5, 'C').age(45).main("6"); }, "R"},
    {"R: the lift also clears the 2-6-9 grade",
     [](Persons& x) { x.level(0, 'C').level(5, 'C').repeat(kBirth, 6).age(45).main("6"); }, "R"},
    {"S: main digit 5 lifts only the second level",
     [](Persons& x) { x.level(0, 'C').level(5, 'C').repeat(kBirth, 6).age(42).main("5"); }, "S"},
    {"R: age 40 is above 39", [](Persons& x) { x.level(0, 'C').level(5, 'C').age(40).main("6"); }, "R"},
    {"S: main digit 5 lifts the second level at age 40",
     [](Persons& x) { x.level(0, 'C').level(5, 'C').repeat(kBirth, 6).age(40).main("5"); }, "S"},
    {"V: no lift at age 39", [](Persons& x) { x.level(0, 'C').level(5, 'C').age(39).main("6"); }, "V"},
    {"W: no lift of the second level at age 39", [](Persons& x) { x.level(0, 'D').level(5, 'D').age(39).main("5"); }, "W"},
    {"L: age 45 and main digit 2 clear the grade at first level B",
     [](Persons& x) { x.level(0, 'B').level(5, 'A').repeat(kBirth, 6).age(45).main("2"); }, "L"},
    {"M: at age 39 the grade stays", [](Persons& x) { x.level(0, 'B').level(5, 'A').repeat(kBirth, 6).age(39).main("2"); }, "M"},
    {"P: age 40 and main digit 7 give the 7 grade 1", [](Persons& x) { x.level(0, 'A').level(5, 'A').age(40).main("7"); }, "P"},
    {"L: at age 39 no 7 grade", [](Persons& x) { x.level(0, 'A').level(5, 'A').age(39).main("7"); }, "L"},
    // First level C, second A: Q for the 7 grade 2 or 0, P for 1.
    {"Q: a first core number 7 is the 7 grade 2", [](Persons& x) { x.level(0, 'C').level(5, 'A').cores(kBirth, {"7", "", "", ""}); }, "Q"},
    {"P: a later core number 7 is the 7 grade 1",
     [](Persons& x) { x.level(0, 'C').level(5, 'A').cores(kCurrent, {"1", "25/7", "", ""}); }, "P"},
    {"Q: the karmic 16 is the 7 grade 2", [](Persons& x) { x.level(0, 'C').level(5, 'A').karmic(kCurrent, 7, "16"); }, "Q"},
    {"Q: no 7 and no 2-6-9", [](Persons& x) { x.level(0, 'C').level(5, 'A'); }, "Q"},
    // Both levels A: the 2-6-9 grade decides.
    {"P: a 2 as second core number is grade 1", [](Persons& x) { x.level(0, 'A').level(5, 'A').cores(kBirth, {"1", "2", "", ""}); }, "P"},
    {"M: a repeated 6 is grade 2", [](Persons& x) { x.level(0, 'A').level(5, 'A').repeat(kCurrent, 6); }, "M"},
    {"L: four letters of value 9 are no sign of 9", [](Persons& x) { x.level(0, 'A').level(5, 'A').count(9, 4); }, "L"},
    {"M: four letters of value 6 are a sign of 6", [](Persons& x) { x.level(0, 'A').level(5, 'A').count(6, 4); }, "M"},
    {"N: a repeated 2 with a repeated 9 is grade 3",
     [](Persons& x) { x.level(0, 'A').level(5, 'A').repeat(kBirth, 2).repeat(kBirth, 9); }, "N"},
    {"N: the 7 grade 2 with the 2-6-9 grade exactly 2 at a strong first level",
     [](Persons& x) { x.level(0, 'A').level(5, 'A').cores(kBirth, {"7", "", "", ""}).repeat(kCurrent, 6); }, "N"},
    {"N: grades 1 and 2 of the two names make 3",
     [](Persons& x) { x.level(0, 'A').level(5, 'A').cores(kBirth, {"2", "", "", ""}).repeat(kCurrent, 6); }, "N"},
    {"M: not at a combined level C",
     [](Persons& x) { x.level(0, 'C').level(5, 'A').cores(kBirth, {"2", "", "", ""}).repeat(kCurrent, 6); }, "M"},
    {"L: a stronger birth level keeps the birth grade",
     [](Persons& x) { x.level(0, 'A').level(0, 'B', {kCurrent}).level(5, 'A').repeat(kCurrent, 6); }, "L"},
    {"M: a stronger current level takes the current grade",
     [](Persons& x) { x.level(0, 'A').level(0, 'B', {kBirth}).level(5, 'A').repeat(kCurrent, 6); }, "M"},
    {"T: second B, first B, grade 3", [](Persons& x) { x.level(0, 'B').level(5, 'B').repeat(kBirth, 2).count(9, 5); }, "T"},
    {"U: second B, first B, grade 1", [](Persons& x) { x.level(0, 'B').level(5, 'B').count(2, 4); }, "U"},
    {"R: three letters of value 2 are no sign of 2", [](Persons& x) { x.level(0, 'B').level(5, 'B').count(2, 3); }, "R"},
    {"S: three letters of value 2 with a repeated 6 stay grade 2",
     [](Persons& x) { x.level(0, 'B').level(5, 'B').count(2, 3).repeat(kBirth, 6); }, "S"},
    {"T: four letters of value 2 with a repeated 6 are grade 3",
     [](Persons& x) { x.level(0, 'B').level(5, 'B').count(2, 4).repeat(kBirth, 6); }, "T"},
    {"W: both levels D", [](Persons&) {}, "W"},
    {"ERR: a second level weaker than the first", [](Persons& x) { x.level(0, 'A').level(5, 'C'); }, "ERR"},
};

// Several cases stand on either side of a bound. With both levels C and main digit 6, age 39 gives
// V and age 40 gives R; with both levels B, three letters of value 2 give R and four give U. A
// change to a comparison in the rule should therefore turn one of a pair. ERR is compared like the
// other letters.
TEST(Chapter2P1, LetterRules) {
  // Calls the rule itself, without a chapter run, so a failure here points to the letter and not
  // to the choice of passages.
  expect_letters(kCases, [](Persons& x) { return chapters::letter_2p1(x.record, x.person(), 1); });
}

// W is replaced by V only as the second letter of a pair with L or Q here: 21L-W becomes 21L-V.
// 21V-W and 21W-W keep their own keys, and so do the keys without W.
TEST(Chapter2P1, PairsWithWShareThePairWithV) {
  const KeyCase kKeys[] = {
      {"21L-W", "21L-V"}, {"21Q-W", "21Q-V"}, {"21V-W", "21V-W"},
      {"21W-W", "21W-W"}, {"21L-M", "21L-M"}, {"21L-V", "21L-V"},
  };
  for (const KeyCase& c : kKeys) EXPECT_EQ(c.looked_up, chapters::remap_2p1(c.built)) << c.built;
}

TEST(Chapter2P1, Passages) {
  // First level C and second level A, with no 7 and no 2-6-9 sign, give Q, as in the letter table.
  auto q = [](Persons& x) { x.level(0, 'C').level(5, 'A'); };
  // Nothing is set, which leaves both levels at D and so gives W.
  auto w = [](Persons&) {};
  struct Case {
    const char* name;
    // Plain function pointers, so the setups passed in must be lambdas that capture nothing.
    void (*first)(Persons&);
    void (*second)(Persons&);
    // The heading comes first, then a key for each person, the second one's ending in X, and last
    // the pair. Equal letters give the heading and the pair alone.
    Keys want;
    // The letters as the run leaves them, in letter order and not in the order of the persons.
    chapters::Letters letters_after;
  };
  // For W and Q the person keys stay in person order, 21W then 21QX. The pair is put in letter
  // order as Q-W and then looked up as 21Q-V, the same key that Q and W give.
  const Case kRuns[] = {
      {"Q and W", q, w, {"H2P1", "21Q", "21WX", "21Q-V"}, {"Q", "W"}},
      {"W and Q are exchanged", w, q, {"H2P1", "21W", "21QX", "21Q-V"}, {"Q", "W"}},
      {"W and W", w, w, {"H2P1", "21W-W"}, {"W", "W"}},
  };
  for (const Case& c : kRuns) {
    Persons x;
    x.without_noise();
    // as() chooses the person that the setup's calls apply to, so each setup can serve for the
    // first or the second person.
    c.first(x.as(0));
    c.second(x.as(1));
    ChapterRun run(x);
    EXPECT_EQ(c.want, run.keys_of(chapter_of("2P1"))) << c.name;
    // Has to follow keys_of, since it looks at the letters the chapter has left in the run.
    EXPECT_EQ(c.letters_after, run.run.chapter_letters) << c.name;
  }
}

}  // namespace

}  // namespace affinity
