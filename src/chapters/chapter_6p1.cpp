// Chapter 6P1, the closing chapter: which of the four digit families
// (indicators 0 to 3) are strong in each person.
#include "chapters/key_scheme.h"
#include "chapters/chapter_rules.h"

namespace affinity::chapters {
namespace {

using profile::kCombined;

// The combined levels of the families.
struct Values {
  // letter_6p1 sets all four fields from the profile, so the 'D' defaults do not reach its result.
  // Its designated initializers must name the fields in the order they are declared here, so
  // moving a field means changing that call too.
  char c = 'D';  // indicator 0: 2, 6, 9
  char p = 'D';  // indicator 1: 1, 4, 8
  char e = 'D';  // indicator 2: 3, 5
  char s = 'D';  // indicator 3: 7, 11, 22
  // Pairs each level with a label in the order of indicators 0 to 3, in the type a rule trace
  // keeps its values in. std::string(1, c) takes a count and a character, so the level 'B' becomes
  // the one-character string "B".
  std::vector<NamedValue> named() const {
    return {{"c (indicator 0)", std::string(1, c)}, {"p (indicator 1)", std::string(1, p)},
            {"e (indicator 2)", std::string(1, e)}, {"s (indicator 3)", std::string(1, s)}};
  }
};

// An exact match: a row that asks for 'A' does not hold at 'B', and the reverse. Rows that want
// the same family at different exact levels therefore exclude each other.
bool is_a(char level) { return level == 'A'; }
bool is_b(char level) { return level == 'B'; }
// Levels are compared as characters, where a better level is a smaller one. 'B' passes as well,
// which rows 5 and 6 depend on: with c and s at 'A' and p and e at 'B', row 5 still holds.
bool not_a(char level) { return level > 'A'; }
// One of the two is "B" and the other weak.
bool b_and_weak(char one, char other) { return (is_b(one) && weak(other)) || (is_b(other) && weak(one)); }
// One of the two is "A" and the other "B".
bool a_and_b(char one, char other) { return (is_a(one) && is_b(other)) || (is_a(other) && is_b(one)); }

// Every rule that holds sets the letter; the last one that holds decides.
// Row 0 is tested before the others.
const LetterRule<Values> kRules[] = {
    // order  letter  condition, the same in a reader's words
    {0, "E", "c is B; p, e, s weak (tested before the table)",
     "your 2-6-9 numbers are strong and your 1-4-8, 3-5 and 7-11-22 numbers weak",
     [](const Values& x) { return is_b(x.c) && weak(x.p) && weak(x.e) && weak(x.s); }},
    {1, "E", "c is A; p, e, s weak",
     "your 2-6-9 numbers stand out and your 1-4-8, 3-5 and 7-11-22 numbers are weak",
     [](const Values& x) { return is_a(x.c) && weak(x.p) && weak(x.e) && weak(x.s); }},
    {2, "F", "p is A; c, e, s weak",
     "your 1-4-8 numbers stand out and your 2-6-9, 3-5 and 7-11-22 numbers are weak",
     [](const Values& x) { return is_a(x.p) && weak(x.c) && weak(x.e) && weak(x.s); }},
    {3, "G", "e is A; c, p, s weak",
     "your 3-5 numbers stand out and your 2-6-9, 1-4-8 and 7-11-22 numbers are weak",
     [](const Values& x) { return is_a(x.e) && weak(x.c) && weak(x.p) && weak(x.s); }},
    {4, "H", "s is A; c, p, e weak",
     "your 7-11-22 numbers stand out and your 2-6-9, 1-4-8 and 3-5 numbers are weak",
     [](const Values& x) { return is_a(x.s) && weak(x.c) && weak(x.p) && weak(x.e); }},
    {5, "J", "c is A, s is A; p and e not A",
     "your 2-6-9 and 7-11-22 numbers both stand out, your 1-4-8 and 3-5 numbers less",
     [](const Values& x) { return is_a(x.c) && is_a(x.s) && not_a(x.p) && not_a(x.e); }},
    {6, "K", "p is A, s is A; c and e not A",
     "your 1-4-8 and 7-11-22 numbers both stand out, your 2-6-9 and 3-5 numbers less",
     [](const Values& x) { return is_a(x.p) && is_a(x.s) && not_a(x.c) && not_a(x.e); }},
    {7, "Q", "(c is B and p strong, or p is B and c is A); e and s weak",
     "your 2-6-9 and 1-4-8 numbers are both strong and your 3-5 and 7-11-22 numbers weak",
     [](const Values& x) {
       // Each half needs a 'B', so c and p both at 'A' satisfy neither. With c at 'A' and p at 'B'
       // the first half fails, since c is not 'B', and the second half decides.
       return ((is_b(x.c) && strong(x.p)) || (is_b(x.p) && is_a(x.c))) && weak(x.e) && weak(x.s);
     }},
    {8, "Q", "p is B, c strong; one of e and s is B and the other weak",
     "your 2-6-9 and 1-4-8 numbers are strong, and of your 3-5 and 7-11-22 numbers one is strong and the other weak",
     [](const Values& x) { return is_b(x.p) && strong(x.c) && b_and_weak(x.e, x.s); }},
    {9, "Q", "p is A, c is B, e is B, s weak",
     "your 1-4-8 numbers stand out, your 2-6-9 and 3-5 numbers are strong and your 7-11-22 numbers weak",
     [](const Values& x) { return is_a(x.p) && is_b(x.c) && is_b(x.e) && weak(x.s); }},
    {10, "R", "(c is B and e strong, or e is B and c is A); p and s weak",
     "your 2-6-9 and 3-5 numbers are both strong and your 1-4-8 and 7-11-22 numbers weak",
     [](const Values& x) {
       // The shape of row 7 with e in the place of p. The weak tests stand outside the inner
       // parentheses, so p and s must be weak whichever half holds.
       return ((is_b(x.c) && strong(x.e)) || (is_b(x.e) && is_a(x.c))) && weak(x.p) && weak(x.s);
     }},
    {11, "R", "c is B, e is B, s is B, p weak",
     "your 2-6-9, 3-5 and 7-11-22 numbers are strong and your 1-4-8 numbers weak",
     [](const Values& x) { return is_b(x.c) && is_b(x.e) && is_b(x.s) && weak(x.p); }},
    {12, "S", "(c is B and s strong, or s is B and c is A); p and e weak",
     "your 2-6-9 and 7-11-22 numbers are both strong and your 1-4-8 and 3-5 numbers weak",
     [](const Values& x) {
       // Here p and e must both be weak. Row 13 takes c at 'B' with s at 'A' when one of those two
       // is 'B' instead, and gives the same letter.
       return ((is_b(x.c) && strong(x.s)) || (is_b(x.s) && is_a(x.c))) && weak(x.p) && weak(x.e);
     }},
    {13, "S", "c is B, s is A; one of p and e is B and the other weak",
     "your 7-11-22 numbers stand out, your 2-6-9 numbers are strong, and of your 1-4-8 and 3-5 numbers one is strong and the other weak",
     [](const Values& x) { return is_b(x.c) && is_a(x.s) && b_and_weak(x.p, x.e); }},
    {14, "S", "c is A, e is B, s is B, p weak",
     "your 2-6-9 numbers stand out, your 3-5 and 7-11-22 numbers are strong and your 1-4-8 numbers weak",
     [](const Values& x) { return is_a(x.c) && is_b(x.e) && is_b(x.s) && weak(x.p); }},
    {15, "T", "(e is B and p strong, or p is B and e is A); c and s weak",
     "your 3-5 and 1-4-8 numbers are both strong and your 2-6-9 and 7-11-22 numbers weak",
     [](const Values& x) {
       // Both halves leave c out of the strong pair: it has to be weak, as in row 16. Row 17 also
       // accepts c at 'B', but then only with e at 'A', p at 'B' and s weak.
       return ((is_b(x.e) && strong(x.p)) || (is_b(x.p) && is_a(x.e))) && weak(x.c) && weak(x.s);
     }},
    {16, "T", "p strong, e is B, s is B, c weak",
     "your 1-4-8, 3-5 and 7-11-22 numbers are strong and your 2-6-9 numbers weak",
     [](const Values& x) { return strong(x.p) && is_b(x.e) && is_b(x.s) && weak(x.c); }},
    {17, "T", "p is B, e is A; one of c and s is B and the other weak",
     "your 3-5 numbers stand out, your 1-4-8 numbers are strong, and of your 2-6-9 and 7-11-22 numbers one is strong and the other weak",
     [](const Values& x) { return is_b(x.p) && is_a(x.e) && b_and_weak(x.c, x.s); }},
    {18, "U", "(s is B and p strong, or p is B and s is A); c and e weak",
     "your 7-11-22 and 1-4-8 numbers are both strong and your 2-6-9 and 3-5 numbers weak",
     [](const Values& x) {
       // The pair is s and p: s at 'B' goes with any strong p, while s at 'A' needs p at exactly
       // 'B'. Both at 'A' is the pattern of row 6, which asks only that c and e are not 'A'.
       return ((is_b(x.s) && strong(x.p)) || (is_b(x.p) && is_a(x.s))) && weak(x.c) && weak(x.e);
     }},
    {19, "U", "(p is A, c is B, s is B, e weak) or (s is A, p is B, e is B, c weak)",
     "your 1-4-8 numbers stand out beside strong 2-6-9 and 7-11-22 numbers and weak 3-5 numbers, or your 7-11-22 numbers stand out beside strong 1-4-8 and 3-5 numbers and weak 2-6-9 numbers",
     [](const Values& x) {
       // Two separate patterns, not one with its roles swapped. In the order c, p, e, s, the
       // levels B, A, weak, B meet the first and weak, B, B, A the second. They cannot both hold,
       // because p would have to be 'A' and 'B' at once.
       return (is_a(x.p) && is_b(x.c) && is_b(x.s) && weak(x.e)) ||
              (is_a(x.s) && is_b(x.p) && is_b(x.e) && weak(x.c));
     }},
    {20, "V", "(s is B and e strong, or e is B and s is A); c and p weak",
     "your 7-11-22 and 3-5 numbers are both strong and your 2-6-9 and 1-4-8 numbers weak",
     [](const Values& x) {
       // The same test for the pair s and e. Row 21 adds the case where e is 'A' and both s and c
       // are 'B', which fails here unless c counts as weak.
       return ((is_b(x.s) && strong(x.e)) || (is_b(x.e) && is_a(x.s))) && weak(x.c) && weak(x.p);
     }},
    {21, "V", "e is A, c is B, s is B, p weak",
     "your 3-5 numbers stand out, your 2-6-9 and 7-11-22 numbers are strong and your 1-4-8 numbers weak",
     [](const Values& x) { return is_a(x.e) && is_b(x.c) && is_b(x.s) && weak(x.p); }},
    {22, "W", "c, p, e and s all B",
     "all four of your number families, the 2-6-9, 1-4-8, 3-5 and 7-11-22 numbers, are strong",
     [](const Values& x) { return is_b(x.c) && is_b(x.p) && is_b(x.e) && is_b(x.s); }},
    {23, "W", "e is B, p is B, and one of c and s is A and the other B",
     "all four of your number families are strong, with the 2-6-9 or the 7-11-22 numbers standing out",
     [](const Values& x) { return is_b(x.e) && is_b(x.p) && a_and_b(x.c, x.s); }},
    {24, "W", "c is B, s is B, and one of p and e is A and the other B",
     "all four of your number families are strong, with the 1-4-8 or the 3-5 numbers standing out",
     [](const Values& x) { return is_b(x.c) && is_b(x.s) && a_and_b(x.p, x.e); }},
};

// Tested once each, in order, on the letter pair as the rows before left it.
const KeyRemap kLetterPairs[] = {
    {{"E-S"}, "E-J"},        {{"E-U"}, "E-K"},        {{"F-S"}, "F-J"}, {{"F-U"}, "F-K"},
    {{"G-S"}, "G-J"},        {{"G-U"}, "G-K"},        {{"H-S"}, "H-J"}, {{"H-U"}, "H-K"},
    {{"J-S", "S-S"}, "J-J"}, {{"J-U", "S-U"}, "J-K"}, {{"K-U", "U-U"}, "K-K"},
    {{"S-T"}, "J-T"},        {{"S-V"}, "J-V"},        {{"S-W"}, "J-W"}, {{"U-V"}, "K-V"},
    {{"U-W"}, "K-W"},
};

}  // namespace

// Takes the first four combined levels, whose positions are the indicator numbers, and runs them
// through kRules starting from kNoLetter. Levels B, B, B, B give "W": row 22 holds, and the two
// rows after it each need an 'A', so nothing replaces its letter. With c raised to 'A', row 23
// gives "W" instead.
std::string letter_6p1(const PersonProfile& person, PersonTrace* trace) {
  const auto& level = person.indicator_level[kCombined];
  const Values x{.c = level[0], .p = level[1], .e = level[2], .s = level[3]};
  std::string letter = apply_rules<Values>(kRules, x, kNoLetter, person_table(trace));
  // The trace is optional, so the letter is noted only when there is one; the returned letter is
  // the same either way.
  if (trace) trace->letter = letter;
  return letter;
}

// The two persons are classified independently, the first person's letter first. The address of a
// person's trace is formed only when a trace exists, and a null pointer is passed on otherwise.
Letters classify_6p1(const Profile& profile, ClassifyTrace* trace) {
  return {letter_6p1(profile.persons[0], trace ? &trace->persons[0] : nullptr),
          letter_6p1(profile.persons[1], trace ? &trace->persons[1] : nullptr)};
}

// Expects the pair without the body key and with the lower letter first, as the rows are written:
// "S-E" is in no row, "E-S" is. Each row changes S to J and U to K, so "S-U" becomes "J-K". No
// row's result appears among the pairs another row looks for, so a pair is rewritten at most once.
// Keep that in mind when adding a row, because a later row sees what an earlier one left.
std::string remap_6p1(std::string letter_pair, std::vector<report::KeyStep>* steps) {
  return remap_key(std::move(letter_pair), kLetterPairs, steps);
}

// A level pattern no rule covers leaves "ERR".
std::vector<std::string> letters_6p1() { return rule_letters<Values>(kRules, true); }

// Lists the table itself, row 0 included, without a person's levels; the chapter table offers it
// through Chapter::rules.
std::vector<MatchedRule> rules_6p1() { return rule_rows<Values>(kRules); }

}  // namespace affinity::chapters
