// Chapter 3P2: how each person lives the numbers 1, 4 and 8 (indicator 1),
// with a main-number passage for a person whose main number is one of them.
#include <array>
#include <string>

#include "chapters/key_scheme.h"
#include "chapters/chapter_rules.h"
#include "base/number_text.h"

namespace affinity::chapters {
namespace {

using profile::kBirth;
using profile::kCombined;
using profile::kCurrent;

// Facts about one person, filled by letter_3p2. The level and the two marks come from the combined
// profile, while no_18 and four_first come from scanning the core numbers of both names.
// four_first matters only at level B with both marks set, where it chooses between Q by rule 9 and
// S by rule 11.
struct Values {
  char level = 'D';         // L: combined level of indicator 1
  bool marked_18 = false;   // combined: karmic 19, a repeated 8 or a repeated 1
  bool marked_4 = false;    // combined: karmic 13 or a repeated 4
  bool no_18 = false;       // no core number of either name ends in 1 or 8
  bool four_first = false;  // the first marked 1, 4 or 8 in scan order is a 4, or there is none
  // Read only by rules 14 and 15, and so only at the weak levels, where enough 4s replace T or V
  // by Q, and enough 1s or 8s replace it by S.
  int count_1 = 0, count_4 = 0, count_8 = 0;  // letter counts
  std::vector<NamedValue> named() const {
    return {{"L", std::string(1, level)},          {"marked-1-8", flag(marked_18)},
            {"marked-4", flag(marked_4)},          {"no-1-8 flag", flag(no_18)},
            {"4-first flag", flag(four_first)},    {"letter count of 1", std::to_string(count_1)},
            {"letter count of 4", std::to_string(count_4)}, {"letter count of 8", std::to_string(count_8)}};
  }
};

// Every rule that holds sets the letter; the last one that holds decides.
const LetterRule<Values> kRules[] = {
    // order  letter  condition, the same in a reader's words
    {1, "J", "L is A, not marked-1-8, not marked-4, no-1-8 flag 0",
     "your 1-4-8 numbers stand out, with none of the 1, 4 and 8 repeated or karmic",
     [](const Values& x) { return x.level == 'A' && !x.marked_18 && !x.marked_4 && !x.no_18; }},
    {2, "K", "L is A, no-1-8 flag 1",
     "your 1-4-8 numbers stand out through the 4 alone: none of your core numbers ends in 1 or 8",
     [](const Values& x) { return x.level == 'A' && x.no_18; }},
    {3, "K", "L is A, no-1-8 flag 0, marked-4, not marked-1-8",
     "your 1-4-8 numbers stand out, with the 4 repeated or karmic but not the 1 or 8",
     [](const Values& x) { return x.level == 'A' && !x.no_18 && x.marked_4 && !x.marked_18; }},
    {4, "M", "L is A, marked-1-8, not marked-4",
     "your 1-4-8 numbers stand out, with the 1 or 8 repeated or karmic but not the 4",
     [](const Values& x) { return x.level == 'A' && x.marked_18 && !x.marked_4; }},
    {5, "N", "L is A, marked-1-8, marked-4",
     "your 1-4-8 numbers stand out, with both the 1 or 8 and the 4 repeated or karmic",
     [](const Values& x) { return x.level == 'A' && x.marked_18 && x.marked_4; }},
    {6, "P", "L is B, not marked-1-8, not marked-4, no-1-8 flag 0",
     "your 1-4-8 numbers are strong, with none of the 1, 4 and 8 repeated or karmic",
     [](const Values& x) { return x.level == 'B' && !x.marked_18 && !x.marked_4 && !x.no_18; }},
    {7, "Q", "L is B, no-1-8 flag 1",
     "your 1-4-8 numbers are strong through the 4 alone: none of your core numbers ends in 1 or 8",
     [](const Values& x) { return x.level == 'B' && x.no_18; }},
    {8, "Q", "L is B, no-1-8 flag 0, marked-4, not marked-1-8",
     "your 1-4-8 numbers are strong, with the 4 repeated or karmic but not the 1 or 8",
     [](const Values& x) { return x.level == 'B' && !x.no_18 && x.marked_4 && !x.marked_18; }},
    {9, "Q", "L is B, marked-1-8, marked-4, 4-first flag 1",
     "your 1-4-8 numbers are strong, with both the 1 or 8 and the 4 repeated or karmic, the 4 coming first",
     [](const Values& x) { return x.level == 'B' && x.marked_18 && x.marked_4 && x.four_first; }},
    {10, "S", "L is B, marked-1-8, not marked-4",
     "your 1-4-8 numbers are strong, with the 1 or 8 repeated or karmic but not the 4",
     [](const Values& x) { return x.level == 'B' && x.marked_18 && !x.marked_4; }},
    {11, "S", "L is B, marked-1-8, marked-4, 4-first flag 0",
     "your 1-4-8 numbers are strong, with both the 1 or 8 and the 4 repeated or karmic, the 1 or 8 coming first",
     [](const Values& x) { return x.level == 'B' && x.marked_18 && x.marked_4 && !x.four_first; }},
    {12, "T", "L is C",
     "your 1-4-8 numbers are weak",
     [](const Values& x) { return x.level == 'C'; }},
    {13, "V", "L is D",
     "your 1-4-8 numbers are faint",
     [](const Values& x) { return x.level == 'D'; }},
    {14, "Q", "L is C or D, and the letter count of 4 is above 3",
     "your 1-4-8 numbers are weak, but your names have the number 4 more than three times",
     [](const Values& x) { return weak(x.level) && x.count_4 > 3; }},
    {15, "S", "L is C or D, and the letter count of 1 is above 4 or that of 8 above 2",
     "your 1-4-8 numbers are weak, but your names have the number 1 more than four times or the number 8 more than twice",
     [](const Values& x) { return weak(x.level) && (x.count_1 > 4 || x.count_8 > 2); }},
};

// Tested once each, in order, on the key as the rows before left it.
const KeyRemap kPairKeys[] = {
    {{"32J-T"}, "32J-V"}, {{"32K-T"}, "32K-V"}, {{"32M-T"}, "32M-V"}, {{"32N-T"}, "32N-V"},
    {{"32P-T"}, "32P-V"}, {{"32Q-T"}, "32Q-V"}, {{"32S-T"}, "32S-V"}, {{"32T-V"}, "32V-V"},
};
// The pair key of equal letters.
const KeyRemap kEqualPairKeys[] = {
    {{"32T-T"}, "32V-V"},
};

// Scans the core numbers in weight order, for each position the birth name
// first, with the marks of the name being scanned.
bool four_first(const HandOffRecord& record, const PersonProfile& person, int p) {
  // Position is the outer loop, so a heavier place in the current name comes before a lighter one
  // in the birth name. If the current name has a marked 8 at position 0 and the birth name an
  // unmarked 5 there and a marked 4 at position 1, the 8 is met first and the result is false;
  // with the loops swapped it would be true.
  for (int k = 0; k < kCorePositions; ++k) {
    for (const int v : {kBirth, kCurrent}) {
      const std::string_view digit = base::last_character(record.core_number(p, v, k));
      const auto& repeat = person.repeat_mark[v];
      const auto& karmic = person.karmic_mark[v];
      // An unmarked 4 decides nothing and the scan goes on; the same holds for an unmarked 1 or 8
      // below. The marks must come from the same variant as the core number, which is why repeat
      // and karmic are fetched inside the loop.
      if (digit == "4" && (digit_mark(repeat, 4) > 0 || digit_mark(karmic, 4) == "13")) return true;
      // The 1 counts as marked through a repeat or the karmic 19, the 8 through a repeat alone.
      if ((digit == "1" && (digit_mark(repeat, 1) > 0 || digit_mark(karmic, 1) == "19")) ||
          (digit == "8" && digit_mark(repeat, 8) > 0)) {
        return false;
      }
    }
  }
  // Reached when neither name has a marked 1, 4 or 8 among its core numbers. At level B with both
  // combined marks set, this true leads to Q by rule 9 instead of S.
  return true;
}

// Looks at the core numbers of both names without regard to marks, so a single unmarked 1 or 8 is
// enough for false. The main number plays no part. The loops may run in either order here, since
// one hit settles the answer wherever it is found.
bool no_18(const HandOffRecord& record, int p) {
  for (const int v : {kBirth, kCurrent}) {
    for (int k = 0; k < kCorePositions; ++k) {
      const std::string_view digit = base::last_character(record.core_number(p, v, k));
      if (digit == "1" || digit == "8") return false;
    }
  }
  return true;
}

}  // namespace

// Judges the person once from the combined profile, with no separate pass per name variant as in a
// chapter that uses letter_by_rank. It gathers the marks, scans and counts into Values and lets
// the rule table choose.
std::string letter_3p2(const HandOffRecord& record, const PersonProfile& person, int p,
                       PersonTrace* trace) {
  // trace may be null, as the check near the end shows, and is passed on here unchecked, so
  // person_table has to accept null.
  RuleTableTrace* table = person_table(trace);
  Values x;
  x.level = person.indicator_level[kCombined][1];
  const auto& repeat = person.repeat_mark[kCombined];
  const auto& karmic = person.karmic_mark[kCombined];
  x.marked_18 = any_sign("marked-1-8",
                         {{"combined karmic mark 19", digit_mark(karmic, 1) == "19"},
                          {"combined repeat mark of 8 above 0", digit_mark(repeat, 8) > 0},
                          {"combined repeat mark of 1 above 0", digit_mark(repeat, 1) > 0}},
                         table);
  x.marked_4 = any_sign("marked-4",
                        {{"combined karmic mark 13", digit_mark(karmic, 4) == "13"},
                         {"combined repeat mark of 4 above 0", digit_mark(repeat, 4) > 0}},
                        table);
  // Unlike the marks above, these two go back to the separate names, because the combined marks do
  // not tell which position or name a digit stands in.
  x.no_18 = no_18(record, p);
  x.four_first = four_first(record, person, p);
  x.count_1 = record.letter_count(p, 1);
  x.count_4 = record.letter_count(p, 4);
  x.count_8 = record.letter_count(p, 8);
  // Rules 1 to 13 cover levels A to D with every mix of marks, so for those levels at least one
  // rule holds. Rules 14 and 15 must stay last to override T and V: at level C with four 4s and
  // five 1s, rule 12 gives T, rule 14 gives Q and rule 15 finally gives S.
  std::string letter = apply_rules<Values>(kRules, x, kNoLetter, table);
  if (trace) trace->letter = letter;
  return letter;
}

Letters classify_3p2(const Profile& profile, const HandOffRecord& record,
                     ClassifyTrace* trace) {
  return classify_each(profile, record, trace, letter_3p2);
}

std::vector<std::string> letters_3p2() { return rule_letters<Values>(kRules, false); }

std::vector<MatchedRule> rules_3p2() { return rule_rows<Values>(kRules); }

// No row of either table holds a key of the other kind: the pair table
// rewrites different letters only, the second table equal letters only.
std::string remap_3p2(std::string pair_key, std::vector<report::KeyStep>* steps) {
  // Both tables together make T count as V within a pair: "32J-T" becomes "32J-V" and "32T-V"
  // becomes "32V-V" here, while "32T-T" waits for the second table. A "32V-V" made here passes
  // that table unchanged, as it lists only "32T-T".
  pair_key = remap_key(std::move(pair_key), kPairKeys, steps);
  return remap_key(std::move(pair_key), kEqualPairKeys, steps);
}

// Tells whether the main-number passage applies. The key functions below do not test this
// themselves, so a caller has to ask first; a main number of 7 would otherwise get a key ending in
// 7.
bool main_number_flag(const PersonProfile& person) {
  return digit_is_one_of(person.main_digit, "148");
}

// Folds main numbers that share a passage: 8 is treated as 1 and 22 as 4. Other values come back
// unchanged, so 13 stays 13 and is not reduced to 4.
int main_number_value(int main_number) {
  if (main_number == 8) return 1;
  if (main_number == 22) return 4;
  return main_number;
}

// Builds the key up to the main number: "32", the role, then the level. Level C shares the text of
// B, while A, B and D keep their own letter. The level is passed by value, so the caller's copy
// stays as it was.
std::string main_number_key_prefix(char level, std::string_view role) {
  if (level == 'C') level = 'B';
  std::string key = "32";
  key += role;
  key += level;
  return key;
}

// Adds the folded main number to the prefix: level C and main number 22 give "32", the role, then
// "B4".
std::string main_number_key(char level, int main_number, std::string_view role) {
  return main_number_key_prefix(level, role) + std::to_string(main_number_value(main_number));
}

// Takes the raw inputs from the profile and the record and leaves the folding to the overload
// above. It uses the combined level of indicator 1, the same one letter_3p2 starts from.
std::string main_number_key(const HandOffRecord& record, const PersonProfile& person,
                            int p, std::string_view role) {
  return main_number_key(person.indicator_level[kCombined][1], base::number_value(record.main_number[p]), role);
}

}  // namespace affinity::chapters
