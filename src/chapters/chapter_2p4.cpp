// Chapter 2P4: the strength of the 2-6-9 digits and the 7 and 22 numbers,
// and the digit 7, per name variant.
#include "chapters/key_scheme.h"
#include "chapters/chapter_rules.h"

namespace affinity::chapters {
namespace {

using profile::kBirth;
using profile::kCurrent;

// The working values of one name variant, not of a person: variant_letter_2p4 fills them and the
// rules read them. Both levels start at 'D' and are only ever raised.
struct Values {
  char main_level = 'D';   // the 2-6-9 and 7/22 numbers, "A" to "D"
  char seven_level = 'D';  // the digit 7, "B" to "D"
  bool mark_2 = false;     // a sign of the digit 2
  bool mark_69 = false;    // a sign of the digits 6 or 9
  // The opposite of marked() as long as seven_level stays within B to D. The rules for main levels
  // A and B rely on this to split each case in two without a gap or an overlap.
  bool plain() const { return !mark_2 && seven_level == 'D'; }
  bool marked() const { return mark_2 || seven_level == 'B' || seven_level == 'C'; }
  // Leaves out the 2 mark, which does not count at a weak main level. Main level C with a stressed
  // 2 and seven level D therefore gives U, as it would without the 2.
  bool some_seven() const { return seven_level == 'B' || seven_level == 'C'; }
  std::vector<NamedValue> named() const {
    return {{"main level", std::string(1, main_level)}, {"seven level", std::string(1, seven_level)},
            {"2 mark", flag(mark_2)}, {"6-9 mark", flag(mark_69)}};
  }
};

// Exactly one rule holds for every variant.
const LetterRule<Values> kRules[] = {
    // order  letter  main level, 6-9 mark, further condition; the same in a reader's words
    {1, "J", "main level A, 6-9 mark 0, 2 mark 0 and seven level D",
     "the 2-6-9, 7 and 22 numbers stand out, with none of the 2, 6 and 9 stressed and little of the 7",
     [](const Values& x) { return x.main_level == 'A' && !x.mark_69 && x.plain(); }},
    {2, "K", "main level A, 6-9 mark 1, 2 mark 0 and seven level D",
     "the 2-6-9, 7 and 22 numbers stand out, with the 6 or 9 stressed, not the 2, and little of the 7",
     [](const Values& x) { return x.main_level == 'A' && x.mark_69 && x.plain(); }},
    {3, "L", "main level A, 6-9 mark 0, and 2 mark 1 or seven level B or C",
     "the 2-6-9, 7 and 22 numbers stand out, with a stressed 2 or a 7 but neither the 6 nor the 9 stressed",
     [](const Values& x) { return x.main_level == 'A' && !x.mark_69 && x.marked(); }},
    {4, "N", "main level A, 6-9 mark 1, and 2 mark 1 or seven level B or C",
     "the 2-6-9, 7 and 22 numbers stand out, with the 6 or 9 stressed and a stressed 2 or a 7 as well",
     [](const Values& x) { return x.main_level == 'A' && x.mark_69 && x.marked(); }},
    {5, "Q", "main level B, 6-9 mark 0, 2 mark 0 and seven level D",
     "the 2-6-9, 7 and 22 numbers are strong, with none of the 2, 6 and 9 stressed and little of the 7",
     [](const Values& x) { return x.main_level == 'B' && !x.mark_69 && x.plain(); }},
    {6, "R", "main level B, 6-9 mark 1, 2 mark 0 and seven level D",
     "the 2-6-9, 7 and 22 numbers are strong, with the 6 or 9 stressed, not the 2, and little of the 7",
     [](const Values& x) { return x.main_level == 'B' && x.mark_69 && x.plain(); }},
    {7, "S", "main level B, 6-9 mark 0, and 2 mark 1 or seven level B or C",
     "the 2-6-9, 7 and 22 numbers are strong, with a stressed 2 or a 7 but neither the 6 nor the 9 stressed",
     [](const Values& x) { return x.main_level == 'B' && !x.mark_69 && x.marked(); }},
    {8, "S", "main level C or D, 6-9 mark 0, seven level B or C",
     "the 2-6-9, 7 and 22 numbers are weak, with a 7 but neither the 6 nor the 9 stressed",
     [](const Values& x) { return weak(x.main_level) && !x.mark_69 && x.some_seven(); }},
    {9, "T", "main level B, 6-9 mark 1, and 2 mark 1 or seven level B or C",
     "the 2-6-9, 7 and 22 numbers are strong, with the 6 or 9 stressed and a stressed 2 or a 7 as well",
     [](const Values& x) { return x.main_level == 'B' && x.mark_69 && x.marked(); }},
    {10, "T", "main level C or D, 6-9 mark 1, seven level B or C",
     "the 2-6-9, 7 and 22 numbers are weak, with a 7 and the 6 or 9 stressed",
     [](const Values& x) { return weak(x.main_level) && x.mark_69 && x.some_seven(); }},
    {11, "U", "main level C, seven level D",
     "the 2-6-9, 7 and 22 numbers are weak, with little of the 7",
     [](const Values& x) { return x.main_level == 'C' && x.seven_level == 'D'; }},
    {12, "V", "main level D, seven level D",
     "the 2-6-9, 7 and 22 numbers are faint, with little of the 7",
     [](const Values& x) { return x.main_level == 'D' && x.seven_level == 'D'; }},
};

// Tested once each, in order, on the key as the rows before left it.
const KeyRemap kPairKeys[] = {
    {{"24J-V", "24K-U", "24K-V", "24L-U", "24L-V", "24N-U", "24N-V", "24Q-U", "24Q-V"}, "24J-U"},
    {{"24L-T"}, "24L-S"},
    {{"24R-V", "24R-U"}, "24J-U"},
    {{"24S-V", "24S-U"}, "24J-U"},
    {{"24T-V", "24T-U"}, "24J-U"},
};

}  // namespace

// Finds the marks, then the two levels, then the age lift, and applies the rules last. It sees a
// single variant; letter_2p4 hands it to letter_by_rank, which deals with the person as a whole.
std::string variant_letter_2p4(const HandOffRecord& record, const PersonProfile& person,
                               int p, int v, RuleTableTrace* trace) {
  const auto& repeat = person.repeat_mark[v];
  Values x;
  // Only the repeat mark depends on the variant. The letter count and the extra number are read by
  // p, so either of them sets this mark in both variants.
  x.mark_2 = any_sign("2 mark",
                      {{"repeat mark of 2 above 0", digit_mark(repeat, 2) > 0},
                       {"letter count of 2 above 3", record.letter_count(p, 2) > 3},
                       {"extra number 2", record.extra_number[p] == 2}},
                      trace);
  x.mark_69 = any_sign("6-9 mark",
                       {{"repeat mark of 6 above 0", digit_mark(repeat, 6) > 0},
                        {"repeat mark of 9 above 0", digit_mark(repeat, 9) > 0},
                        {"letter count of 9 above 4", record.letter_count(p, 9) > 4}},
                       trace);

  // Each test that holds sets the level, so the stronger reading wins.
  const int s7 = person.indicator_score[v][7];
  const char l9 = person.indicator_level[v][9];
  // The tests run from weakest to strongest and each overwrites the last. A score of 12 with
  // indicator 9 at B first gives C, then B; a score of 75 with indicator 9 at C first gives C,
  // then A. Reversing the order would let the weaker reading win. A score of 10 or less leaves D
  // unless indicator 9 raises it.
  if ((s7 > 10 && s7 < 30) || l9 == 'C') x.main_level = 'C';
  if ((s7 >= 30 && s7 < 70) || l9 == 'B') x.main_level = 'B';
  if (s7 >= 70 || l9 == 'A') x.main_level = 'A';
  note(trace, std::string("main level ") + x.main_level + ": score of indicator 7 is " + std::to_string(s7) +
                  ", level of indicator 9 is " + l9);

  const int s4 = person.indicator_score[v][4];
  // Empty when there is no karmic mark of 7. Both tests below depend on that, and on the exact
  // text "16".
  const std::string& karmic_7 = digit_mark(person.karmic_mark[v], 7);
  // From 20 to 29 the score gives C whatever the karmic mark. From 30 to 39 it does so only
  // without one, since "16" gives B from 30 on.
  if ((karmic_7.empty() && s4 >= 30 && s4 < 40) || (s4 >= 20 && s4 < 30)) x.seven_level = 'C';
  // The karmic 16 lowers the limit for B from 40 to 30. A score of 35 is C without a karmic mark
  // and B with "16".
  if ((karmic_7.empty() && s4 >= 40) || (karmic_7 == "16" && s4 >= 30)) x.seven_level = 'B';
  note(trace, std::string("seven level ") + x.seven_level + ": score of indicator 4 is " + std::to_string(s4) +
                  ", karmic mark of 7 is " + (karmic_7.empty() ? std::string("none") : karmic_7));

  // Lifts the main level only, from C or D alike, and must come after the scores have set it. With
  // no marks and seven level D, a main level of D would give V; lifted to B it gives Q.
  if (weak(x.main_level) && digit_is_one_of(person.main_digit, "962") && reaches_lift_age(person)) {
    note(trace, std::string("main level ") + x.main_level + " becomes B: age " + std::to_string(person.age) +
                    " above 39, main digit " + person.main_digit);
    // Set after the note, which has to show the level as it was before the lift.
    x.main_level = 'B';
  }
  // The fallback is an empty text and not kNoLetter, because the table has a row for each
  // combination of levels and marks that can arise here.
  return apply_rules<Values>(kRules, x, "", trace);
}

// Passes variant_letter_2p4 on as the way to get one variant's letter, with kRank2p4 as the order
// of the letters.
std::string letter_2p4(const HandOffRecord& record, const PersonProfile& person, int p,
                       PersonTrace* trace) {
  return letter_by_rank(kRank2p4, record, person, p, trace, variant_letter_2p4);
}

// Classifies the persons one by one first, since the change below depends on both letters together
// and cannot be made inside letter_2p4.
Letters classify_2p4(const Profile& profile, const HandOffRecord& record,
                     ClassifyTrace* trace) {
  Letters letters = classify_each(profile, record, trace, letter_2p4);
  // Only the pair is changed: a single V beside another letter stays. The trace's step is the one
  // record that the rules themselves gave V.
  if (letters[0] == "V" && letters[1] == "V") {
    letters = {"U", "U"};
    if (trace) trace->steps.push_back("both letters V become U");
  }
  return letters;
}

// No row produces a key that another row lists, so a key is rewritten at most once: 24L-T becomes
// 24L-S, and 24R-V becomes 24J-U, and both stay so. A new row whose result appears in a later row
// would start a chain.
std::string remap_2p4(std::string pair_key, std::vector<report::KeyStep>* steps) {
  return remap_key(std::move(pair_key), kPairKeys, steps);
}

// These are the letters of the rules, before classify_2p4 looks at the pair. V is among them
// because one person can still have it.
std::vector<std::string> letters_2p4() { return rule_letters<Values>(kRules, false); }

// Lists the rows, not the letters, so S and T, which two rules each can give, have two rows.
std::vector<MatchedRule> rules_2p4() { return rule_rows<Values>(kRules); }

// Two "V" are classified as two "U".
bool pair_occurs_2p4(std::string_view first, std::string_view second) { return !(first == "V" && second == "V"); }

}  // namespace affinity::chapters
