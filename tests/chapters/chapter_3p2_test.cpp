/*
 * Checks one letter per person, drawn from the combined level of indicator 1, the combined marks,
 * the letter counts and the core numbers of both names, and then the keys that follow from it. The
 * names are not given letters of their own to be merged; where the level and marks leave two
 * answers, a scan of the core numbers decides. The main number takes a separate path, with a flag
 * for whether it gives a key and a builder for that key. The runs at the end join both paths and
 * fix the order of the keys.
 */
#include <gtest/gtest.h>

#include "chapters/chapter_fixture.h"
#include "chapters/chapter_run.h"
#include "chapters/chapter_rules.h"

namespace affinity {

namespace {

using namespace chapter_testing;

// L is the combined level of indicator 1; "marked" are the combined marks.
const LetterCase kCases[] = {
    {"T: level C whatever the 1, 4 and 8",
     [](Persons& x) { x.level(1, 'C').cores(kBirth, {"8", "4", "1", ""}).repeat(kCombined, 8).repeat(kCombined, 4); }, "T"},
    {"V: level D", [](Persons& x) { x.cores(kBirth, {"1", "", "", ""}); }, "V"},
    {"Q: level C, four letters of value 4", [](Persons& x) { x.level(1, 'C').count(4, 4); }, "Q"},
    {"T: three letters of value 4", [](Persons& x) { x.level(1, 'C').count(4, 3).count(1, 4).count(8, 2); }, "T"},
    {"S: five letters of value 4 and six of value 1", [](Persons& x) { x.level(1, 'C').count(4, 5).count(1, 6); }, "S"},
    {"S: level D, three letters of value 8", [](Persons& x) { x.count(8, 3); }, "S"},
    {"J: level A, a 1 and no marks", [](Persons& x) { x.level(1, 'A').cores(kCurrent, {"4", "10/1", "", ""}); }, "J"},
    {"K: level A, no 1 or 8 in either name", [](Persons& x) { x.level(1, 'A').cores(kBirth, {"4", "22/4", "", ""}); }, "K"},
    {"K: level A, a marked 4", [](Persons& x) { x.level(1, 'A').cores(kBirth, {"1", "13/4", "", ""}).karmic(kCombined, 4, "13"); }, "K"},
    {"M: level A, a 19 in the current name only",
     [](Persons& x) { x.level(1, 'A').cores(kCurrent, {"19/1", "", "", ""}).karmic(kCombined, 1, "19"); }, "M"},
    {"N: level A, marked 1-8 and 4",
     [](Persons& x) { x.level(1, 'A').cores(kBirth, {"8", "4", "", ""}).repeat(kCombined, 8).repeat(kCombined, 4); }, "N"},
    {"P: level B, an 8 and no marks", [](Persons& x) { x.level(1, 'B').cores(kBirth, {"8", "", "", ""}); }, "P"},
    {"Q: level B, no 1 or 8", [](Persons& x) { x.level(1, 'B'); }, "Q"},
    {"S: level B, marked 1-8 only", [](Persons& x) { x.level(1, 'B').cores(kBirth, {"1", "", "", ""}).repeat(kCombined, 1); }, "S"},
    // Level B, marked 1-8 and 4: the first marked number of the scan decides.
    {"Q: the 4 comes first",
     [](Persons& x) {
       // Both numbers stand in the first place of their name and carry that name's repeat. The
       // birth name is met first, so its 4 decides for Q.
       x.level(1, 'B').cores(kBirth, {"4", "", "", ""}).repeat(kBirth, 4).cores(kCurrent, {"8", "", "", ""}).repeat(kCurrent, 8);
       // The setters do not derive combined marks from the names, so they are set separately. They
       // bring the row to the case where both the 1-8 and the 4 are marked; the marks of each name
       // then serve the scan.
       x.repeat(kCombined, 4).repeat(kCombined, 8);
     }, "Q"},
    {"S: the 8 comes first",
     [](Persons& x) {
       x.level(1, 'B').cores(kBirth, {"8", "", "", ""}).repeat(kBirth, 8).cores(kCurrent, {"4", "", "", ""}).repeat(kCurrent, 4);
       x.repeat(kCombined, 4).repeat(kCombined, 8);
     }, "S"},
    {"S: the scan reads the marks of the name it scans",
     [](Persons& x) {
       // The birth name holds the 4, but the repeat of 4 is on the current name, so the scan
       // passes over it and stops at the current name's 8. Reading the combined marks instead
       // would stop at the 4 and give Q.
       x.level(1, 'B').cores(kBirth, {"4", "", "", ""}).cores(kCurrent, {"8", "", "", ""}).repeat(kCurrent, 8).repeat(kCurrent, 4);
       x.repeat(kCombined, 4).repeat(kCombined, 8);
     }, "S"},
    {"S: a 19 before a 13 in the scan",
     [](Persons& x) {
       // Karmic marks serve the scan as repeats do: 19/1 counts on the 1-8 side, 13/4 as a 4. Both
       // stand in the second place, and the birth name's comes first.
       x.level(1, 'B').cores(kBirth, {"2", "19/1", "", ""}).karmic(kBirth, 1, "19");
       x.cores(kCurrent, {"2", "13/4", "", ""}).karmic(kCurrent, 4, "13").karmic(kCombined, 1, "19").karmic(kCombined, 4, "13");
     }, "S"},
    {"Q: no marked number in the scan",
     [](Persons& x) { x.level(1, 'B').cores(kBirth, {"1", "", "", ""}).repeat(kCombined, 1).repeat(kCombined, 4); }, "Q"},
};

TEST(Chapter3P2, LetterRules) {
  expect_letters(kCases, [](Persons& x) { return chapters::letter_3p2(x.record, x.person(), 1); });
}

TEST(Chapter3P2, MainNumberKeys) {
  struct Case {
    const char* main;
    char level;
    // In the runs below, M goes with the first person, N with the second and P with a key that
    // both share. An empty role is left out, as in 32B13.
    const char* role;
    const char* want;
  };
  // A key is 32, the role, a level letter and a number. Level C is written as B and an 8 as 1, so
  // 22/4 at level C with role M gives 32MB4, and 8 at level A with role P gives 32PA1.
  const Case kKeys[] = {
      {"22/4", 'C', "M", "32MB4"}, {"8", 'A', "P", "32PA1"}, {"19/1", 'D', "N", "32ND19"},
      {"13/4", 'B', "", "32B13"},  {"4", 'A', "M", "32MA4"}, {"10/1", 'B', "N", "32NB10"},
  };
  for (const Case& c : kKeys) {
    // main stores the last digit in the profile and the full number in the record. The key needs
    // the full number, since 19/1 and 10/1 share the digit 1 but end in 19 and 10.
    Persons x;
    x.level(1, c.level).main(c.main);
    EXPECT_EQ(c.want, chapters::main_number_key(x.record, x.person(), 1, c.role)) << c.main << " " << c.level;
  }
  for (const char* main : {"1", "4", "8", "10/1", "13/4", "22/4"}) {
    // The temporary Persons lives until the end of the full expression, so the reference from
    // person() stays valid during the call.
    EXPECT_TRUE(chapters::main_number_flag(Persons().main(main).person())) << main;
  }
  for (const char* main : {"2", "11/2", "7", ""}) {
    EXPECT_FALSE(chapters::main_number_flag(Persons().main(main).person())) << main;
  }
}

TEST(Chapter3P2, PairKeys) {
  // A T beside another letter is looked up as V, so 32T-V becomes 32V-V.
  const KeyCase kKeys[] = {
      {"32J-T", "32J-V"}, {"32K-T", "32K-V"}, {"32M-T", "32M-V"}, {"32N-T", "32N-V"}, {"32P-T", "32P-V"},
      {"32Q-T", "32Q-V"}, {"32S-T", "32S-V"}, {"32T-V", "32V-V"}, {"32J-V", "32J-V"}, {"32J-K", "32J-K"},
      {"32S-V", "32S-V"},
  };
  for (const KeyCase& c : kKeys) EXPECT_EQ(c.looked_up, chapters::remap_3p2(c.built)) << c.built;
}

TEST(Chapter3P2, Passages) {
  // Two T give the single key 32TT, and equal main-number keys are likewise given once, with role
  // P. With different letters, each person's main-number key follows that person's letter key.
  // Roles stay in person order even when the pair is exchanged: T with 22/4 keeps M, J with 8
  // keeps N, and the pair still ends as 32J-V. A main number of 7 adds no key.
  const RunCase kRuns[] = {
      {"T and T", [](Persons& x) { x.level(1, 'C'); }, [](Persons& x) { x.level(1, 'C'); }, {"H3P2", "32TT", "32V-V"}},
      {"T and T, one main-number key for both",
       [](Persons& x) { x.level(1, 'C').main("13/4"); }, [](Persons& x) { x.level(1, 'C').main("13/4"); },
       {"H3P2", "32TT", "32PB13", "32V-V"}},
      {"T and T, two main-number keys",
       [](Persons& x) { x.level(1, 'C').main("4"); }, [](Persons& x) { x.level(1, 'C').main("13/4"); },
       {"H3P2", "32TT", "32MB4", "32NB13", "32V-V"}},
      {"T and T, the second person's main number only",
       [](Persons& x) { x.level(1, 'C').main("7"); }, [](Persons& x) { x.level(1, 'C').main("8"); },
       {"H3P2", "32TT", "32NB1", "32V-V"}},
      {"T and J, exchanged",
       [](Persons& x) { x.level(1, 'C').main("22/4"); },
       [](Persons& x) { x.level(1, 'A').cores(kBirth, {"1", "", "", ""}).main("8"); },
       {"H3P2", "32T", "32MB4", "32J", "32NA1", "32J-V"}},
  };
  expect_passage_keys(kRuns, chapter_of("3P2"));
}

}  // namespace

}  // namespace affinity
