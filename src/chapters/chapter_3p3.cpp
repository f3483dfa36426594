// Chapter 3P3: the numbers 1 and 8 within indicator 1, per name variant; a
// single pair passage.
#include <cmath>

#include "chapters/key_scheme.h"
#include "chapters/chapter_rules.h"
#include "base/number_text.h"

namespace affinity::chapters {
namespace {

using profile::kBirth;
using profile::kCombined;
using profile::kCurrent;

// Input of the rule table for one name variant. The level, the main flag and the letter counts do
// not depend on the variant, so a person's two names can differ only through W, has_1, has_8, the
// marks and the two fields for the 4.
struct Values {
  char level = 'D';  // combined level of indicator 1
  int weight = 0;    // W: core weights of the numbers ending in 1 or 8
  bool has_1 = false, has_8 = false;
  bool marked = false;
  bool main_flag = false;  // main number ends in 1 or 8 and is not 19
  bool repeat_4 = false;   // this variant repeats the 4
  bool karmic_13 = false;  // this variant carries the 13
  int count_1 = 0, count_8 = 0;

  // W is a whole number, so high and mid meet without a gap: at level A, 49 is mid and 50 is high;
  // at level B the border lies between 59 and 60.
  bool high() const { return (level == 'A' && weight >= 50) || (level == 'B' && weight >= 60); }
  // Level A with W below 20 is left to rules 6 and 8. Level B with W from 1 to 9 lies in none of
  // high, mid and without_18, so changing a bound here also changes which names get no letter.
  bool mid() const {
    return (level == 'A' && weight >= 20 && weight <= 49) || (level == 'B' && weight >= 10 && weight <= 59);
  }
  // Level A is left out even when W is 0. Rules 16 and 17 build on this test, so many letters 1 or
  // 8 do not change the letter of a level A name.
  bool without_18() const { return (level == 'B' && weight == 0) || weak(level); }
  bool many_letters() const { return count_1 > 4 || count_8 > 2; }
  std::vector<NamedValue> named() const {
    return {{"level", std::string(1, level)},
            {"W", std::to_string(weight)},
            {"has-1", flag(has_1)},
            {"has-8", flag(has_8)},
            {"marked", flag(marked)},
            {"main flag", flag(main_flag)},
            {"high", flag(high())},
            {"mid", flag(mid())},
            {"repeat mark of 4", flag(repeat_4)},
            {"karmic mark of 4", flag(karmic_13)},
            {"letter count of 1", std::to_string(count_1)},
            {"letter count of 8", std::to_string(count_8)}};
  }
};

// Every rule that holds sets the letter; the last one that holds decides.
const LetterRule<Values> kRules[] = {
    // order  letter  condition, the same in a reader's words
    {1, "J", "high, has-1, has-8, not marked",
     "the 1 and the 8 both appear and weigh heavily in strong 1-4-8 numbers, with none of the 1, 4 and 8 repeated or karmic",
     [](const Values& x) { return x.high() && x.has_1 && x.has_8 && !x.marked; }},
    {2, "K", "high, marked, main flag 0",
     "the 1 and 8 weigh heavily in strong 1-4-8 numbers, with the 1, 4 or 8 repeated or karmic, and the main number is not a 1 or 8",
     [](const Values& x) { return x.high() && x.marked && !x.main_flag; }},
    {3, "L", "high, marked, main flag 1",
     "the 1 and 8 weigh heavily in strong 1-4-8 numbers, with the 1, 4 or 8 repeated or karmic, and the main number is a 1 or 8",
     [](const Values& x) { return x.high() && x.marked && x.main_flag; }},
    {4, "M", "mid, not marked",
     "the 1 and 8 weigh moderately in strong 1-4-8 numbers, with none of the 1, 4 and 8 repeated or karmic",
     [](const Values& x) { return x.mid() && !x.marked; }},
    {5, "N", "mid, marked, main flag 0",
     "the 1 and 8 weigh moderately in strong 1-4-8 numbers, with the 1, 4 or 8 repeated or karmic, and the main number is not a 1 or 8",
     [](const Values& x) { return x.mid() && x.marked && !x.main_flag; }},
    {6, "N", "level A, W below 20, main flag 0",
     "the 1-4-8 numbers stand out but the 1 and 8 weigh little in them, and the main number is not a 1 or 8",
     [](const Values& x) { return x.level == 'A' && x.weight < 20 && !x.main_flag; }},
    {7, "P", "mid, marked, main flag 1",
     "the 1 and 8 weigh moderately in strong 1-4-8 numbers, with the 1, 4 or 8 repeated or karmic, and the main number is a 1 or 8",
     [](const Values& x) { return x.mid() && x.marked && x.main_flag; }},
    {8, "P", "level A, W below 20, main flag 1",
     "the 1-4-8 numbers stand out but the 1 and 8 weigh little in them, and the main number is a 1 or 8",
     [](const Values& x) { return x.level == 'A' && x.weight < 20 && x.main_flag; }},
    {9, "Q", "main flag 0, level B, W 0, this name's repeat mark of 4 0 and karmic mark of 4 empty",
     "the 1-4-8 numbers are strong without a 1 or 8 among the core numbers, the 4 is neither repeated nor karmic, and the main number is not a 1 or 8",
     [](const Values& x) {
       // Exact opposite of the last part of rule 11, so with main flag 0, level B and W 0 one of
       // the two holds and never both.
       return !x.main_flag && x.level == 'B' && x.weight == 0 && !x.repeat_4 && !x.karmic_13;
     }},
    {10, "Q", "main flag 0, level C",
     "the 1-4-8 numbers are weak, and the main number is not a 1 or 8",
     [](const Values& x) { return !x.main_flag && x.level == 'C'; }},
    {11, "R", "main flag 0, level B, W 0, and this name's karmic mark of 4 set or repeat mark of 4 above 0",
     "the 1-4-8 numbers are strong without a 1 or 8 among the core numbers, the 4 is repeated or karmic, and the main number is not a 1 or 8",
     [](const Values& x) {
       return !x.main_flag && x.level == 'B' && x.weight == 0 && (x.karmic_13 || x.repeat_4);
     }},
    {12, "S", "main flag 1, level B, W 0",
     "the 1-4-8 numbers are strong without a 1 or 8 among the core numbers, and the main number is a 1 or 8",
     [](const Values& x) { return x.main_flag && x.level == 'B' && x.weight == 0; }},
    {13, "S", "main flag 1, level C",
     "the 1-4-8 numbers are weak, and the main number is a 1 or 8",
     [](const Values& x) { return x.main_flag && x.level == 'C'; }},
    {14, "T", "main flag 0, level D",
     "the 1-4-8 numbers are faint, and the main number is not a 1 or 8",
     [](const Values& x) { return !x.main_flag && x.level == 'D'; }},
    {15, "U", "main flag 1, level D",
     "the 1-4-8 numbers are faint, and the main number is a 1 or 8",
     [](const Values& x) { return x.main_flag && x.level == 'D'; }},
    {16, "N", "(level B and W 0, or level C or D), and the letter count of 1 above 4 or that of 8 above 2",
     "the 1-4-8 numbers are weak or hold no 1 or 8, but the names have the number 1 more than four times or the number 8 more than twice",
     [](const Values& x) { return x.without_18() && x.many_letters(); }},
    {17, "P", "the condition of rule 16, and main flag 1",
     "the 1-4-8 numbers are weak or hold no 1 or 8, but the names have the number 1 more than four times or the number 8 more than twice, and the main number is a 1 or 8",
     [](const Values& x) { return x.without_18() && x.many_letters() && x.main_flag; }},
};

// Tested once each, in order, on the key as the rows before left it.
const KeyRemap kPairKeys[] = {
    {{"33J-T"}, "33J-Q"},          {{"33J-U"}, "33J-S"},          {{"33K-T"}, "33K-Q"},
    {{"33K-U"}, "33K-S"},          {{"33L-T"}, "33L-Q"},          {{"33L-U"}, "33L-S"},
    {{"33M-T"}, "33M-Q"},          {{"33M-U"}, "33M-S"},          {{"33N-T"}, "33N-Q"},
    {{"33N-U"}, "33N-S"},          {{"33P-T"}, "33P-Q"},          {{"33P-U"}, "33P-S"},
    {{"33Q-T", "33T-T"}, "33Q-Q"}, {{"33Q-U", "33T-U"}, "33Q-S"}, {{"33R-U"}, "33R-S"},
    {{"33S-U", "33U-U"}, "33S-S"},
};

}  // namespace

// Fills Values for variant v and applies the rules, the last one that holds deciding. At level D
// with main flag 1 and five letters of 1, rule 15 gives U, rule 16 gives N and rule 17 gives P, so
// the letter is P. Moving rule 17 before 16 would turn that P into N.
std::string variant_letter_3p3(const HandOffRecord& record, const PersonProfile& person,
                               int p, int v, RuleTableTrace* trace) {
  Values x;
  x.level = person.indicator_level[kCombined][1];
  // Goes by the last character, so each number ending in 1 or 8 adds its position's weight to W.
  // has_1 and has_8 are kept apart because rule 1 asks for both digits, which W alone cannot show.
  for (int k = 0; k < kCorePositions; ++k) {
    const std::string_view digit = base::last_character(record.core_number(p, v, k));
    if (digit == "1") x.has_1 = true;
    if (digit == "8") x.has_8 = true;
    if (digit == "1" || digit == "8") x.weight += profile::kCoreWeights[k];
  }
  // Only the current name is capped, and only W: has_1 and has_8 keep what the loop found. The cap
  // can change the band: at level A, a W of 62 with a cap of 48.5 is rounded to 49 and falls from
  // high to mid.
  if (v == kCurrent && static_cast<float>(x.weight) > person.weight_cap[1]) {
    const int capped = static_cast<int>(std::lround(person.weight_cap[1]));
    // Written before W is overwritten, since the note shows both the old and the capped value.
    note(trace, "W " + std::to_string(x.weight) + " capped to " + std::to_string(capped) +
                    ", the weight cap of indicator 1");
    x.weight = capped;
  }
  const auto& repeat = person.repeat_mark[v];
  // The marked flag mixes two sources: repeat marks of this variant and karmic marks of the
  // combined profile. The karmic test for the 4 further down uses the variant's own mark, so the
  // two need not agree.
  const auto& combined_karmic = person.karmic_mark[kCombined];
  x.marked = any_sign("marked",
                      {{"repeat mark of 1 above 0", digit_mark(repeat, 1) > 0},
                       {"repeat mark of 4 above 0", digit_mark(repeat, 4) > 0},
                       {"repeat mark of 8 above 0", digit_mark(repeat, 8) > 0},
                       {"combined karmic mark 19", digit_mark(combined_karmic, 1) == "19"},
                       {"combined karmic mark 13", digit_mark(combined_karmic, 4) == "13"}},
                      trace);
  // The main digit alone is not enough: a main number of 19 with main digit 1 passes the first
  // test and is then turned away by its value, leaving the flag 0.
  x.main_flag = digit_is_one_of(person.main_digit, "18") && base::number_value(record.main_number[p]) != 19;
  x.repeat_4 = digit_mark(repeat, 4) > 0;
  // Asks only whether the mark is nonempty, in line with the wording of rules 9 and 11, and does
  // not compare it with "13" as the marked flag does.
  x.karmic_13 = !digit_mark(person.karmic_mark[v], 4).empty();
  x.count_1 = record.letter_count(p, 1);
  x.count_8 = record.letter_count(p, 8);
  return apply_rules<Values>(kRules, x, "", trace);
}

// Runs variant_letter_3p3 as a callback of letter_by_rank, so the two must agree on parameters,
// and each letter in kRules has to fit kRank3p3.
std::string letter_3p3(const HandOffRecord& record, const PersonProfile& person, int p,
                       PersonTrace* trace) {
  return letter_by_rank(kRank3p3, record, person, p, trace, variant_letter_3p3);
}

Letters classify_3p3(const Profile& profile, const HandOffRecord& record,
                     ClassifyTrace* trace) {
  return classify_each(profile, record, trace, letter_3p3);
}

// Within the listed pairs T is read as Q and U as S: "33J-T" becomes "33J-Q" and "33T-U" becomes
// "33Q-S". Sources end in T or U and results in Q or S, so no key is rewritten twice and the row
// order does not matter. Equal letters such as "33T-T" are in the same table, so one pass is
// enough.
std::string remap_3p3(std::string pair_key, std::vector<report::KeyStep>* steps) {
  return remap_key(std::move(pair_key), kPairKeys, steps);
}

// A person whose names both get no letter keeps "ERR".
std::vector<std::string> letters_3p3() { return rule_letters<Values>(kRules, true); }

// Draws on the table that variant_letter_3p3 evaluates, so the listed conditions come from the
// same rows as the tests; the texts and the lambda of a row still have to be edited together.
std::vector<MatchedRule> rules_3p3() { return rule_rows<Values>(kRules); }

}  // namespace affinity::chapters
