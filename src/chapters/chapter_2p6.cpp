// Chapter 2P6: indicators 0 and 5 per name variant, the 6-9 mark and the mark
// of the numbers 1, 4, 8, 13, 16, 19 and the strong digits 2 and 7.
#include <array>
#include <cmath>

#include "chapters/key_scheme.h"
#include "chapters/chapter_rules.h"
#include "base/number_text.h"

namespace affinity::chapters {
namespace {

using profile::kBirth;
using profile::kCurrent;

// Sums of the core weights of the core numbers whose value is exactly 1, 4,
// 8, 13, 16 and 19.
struct NumberSums {
  // Each sum starts at 0, so a number that no core position holds cannot reach a threshold in
  // number_mark. A value of 13 adds to thirteen alone and nothing to four, although number_mark
  // looks up its karmic mark under the digit 4.
  int one = 0, four = 0, eight = 0, thirteen = 0, sixteen = 0, nineteen = 0;
};

// Walks the core positions of name variant v for person p and adds each position's weight to the
// sum of the number found there: two positions holding 8, with weights 20 and 10, give eight = 30.
// The current name's sums are then limited, so number_mark and its trace note see the limited
// values, not the raw ones.
NumberSums number_sums(const HandOffRecord& record, const PersonProfile& person, int p,
                       int v) {
  NumberSums sums;
  for (int k = 0; k < kCorePositions; ++k) {
    const int weight = profile::kCoreWeights[k];
    switch (base::number_value(record.core_number(p, v, k))) {
      case 1: sums.one += weight; break;
      case 4: sums.four += weight; break;
      case 8: sums.eight += weight; break;
      case 13: sums.thirteen += weight; break;
      case 16: sums.sixteen += weight; break;
      case 19: sums.nineteen += weight; break;
      default: break;
    }
  }
  // Only the current name is limited. The limit works on each sum separately, so the sums of 1 and
  // 4 may still exceed the cap when taken together.
  if (v == kCurrent) {
    auto cap = [](int& sum, float weight_cap) {
      // A sum equal to the cap stays as it is. Rounding can carry the limit across a threshold: a
      // sum of 40 with a cap of 29.5 becomes 30 and still meets a test for 30 or more, while a cap
      // of 29.4 gives 29 and fails it.
      if (static_cast<float>(sum) > weight_cap) sum = static_cast<int>(std::lround(weight_cap));
    };
    // The list holds pointers so that cap changes the fields of sums; a list of plain ints would
    // only change copies.
    for (int* sum : {&sums.one, &sums.four, &sums.eight, &sums.thirteen, &sums.nineteen}) {
      cap(*sum, person.weight_cap[1]);
    }
    // The 16 is limited by cap 3 and the other five by cap 1, which keeps it out of the loop
    // above.
    cap(sums.sixteen, person.weight_cap[3]);
  }
  return sums;
}

std::string sums_text(const NumberSums& sums) {
  return "sums of the numbers 1, 4, 8, 13, 16, 19: " + std::to_string(sums.one) + " " + std::to_string(sums.four) +
         " " + std::to_string(sums.eight) + " " + std::to_string(sums.thirteen) + " " +
         std::to_string(sums.sixteen) + " " + std::to_string(sums.nineteen);
}

// Sets the mark from thirteen signs. Scores, repeat marks, karmic marks and the level of indicator
// 1 belong to variant v, but letter_count takes no variant, so the last three signs come out the
// same for both names. The karmic marks 16, 13 and 19 are looked up under the digits 7, 4 and 1,
// their digit sums: 1 + 6 = 7, 1 + 3 = 4, and 1 + 9 = 10, which reduces to 1.
bool number_mark(const HandOffRecord& record, const PersonProfile& person, int p, int v,
                 RuleTableTrace* trace) {
  const NumberSums sums = number_sums(record, person, p, v);
  note(trace, sums_text(sums) + (v == kCurrent ? " (the current name's, each at most its weight cap)" : ""));
  const auto& score = person.indicator_score[v];
  const auto& repeat = person.repeat_mark[v];
  const auto& karmic = person.karmic_mark[v];
  // All conditions in the list are evaluated before any_sign runs, so none may rely on an earlier
  // one having failed. Scores of 14 and 16 for indicators 4 and 8 just meet the first sign.
  return any_sign(
      "number mark",
      {{"scores of indicators 4 and 8 together 30 or more", score[4] + score[8] >= 30},
       {"score of indicator 8 20 or more with a repeated 2", score[8] >= 20 && digit_mark(repeat, 2) > 0},
       {"score of indicator 4 20 or more with a repeated 7", score[4] >= 20 && digit_mark(repeat, 7) > 0},
       {"sum of 1 30 or more with a repeated 1", sums.one >= 30 && digit_mark(repeat, 1) > 0},
       {"sum of 4 30 or more with a repeated 4", sums.four >= 30 && digit_mark(repeat, 4) > 0},
       {"sum of 8 30 or more with a repeated 8", sums.eight >= 30 && digit_mark(repeat, 8) > 0},
       {"sum of 16 20 or more with the karmic mark 16", sums.sixteen >= 20 && digit_mark(karmic, 7) == "16"},
       {"sum of 13 30 or more with the karmic mark 13", sums.thirteen >= 30 && digit_mark(karmic, 4) == "13"},
       {"sum of 19 30 or more with the karmic mark 19", sums.nineteen >= 30 && digit_mark(karmic, 1) == "19"},
       {"level of indicator 1 A", person.indicator_level[v][1] == 'A'},
       {"letter count of 1 above 4", record.letter_count(p, 1) > 4},
       {"letter count of 4 above 3", record.letter_count(p, 4) > 3},
       {"letter count of 8 above 2", record.letter_count(p, 8) > 2}},
      trace);
}

// Input of the rule table, filled by variant_letter_2p6 before apply_rules reads it. The levels
// are copies, so raising them there leaves the person's profile unchanged.
struct Values {
  char first = 'D';   // adjusted level of indicator 0
  char second = 'D';  // adjusted level of indicator 5
  bool number_mark = false;
  bool mark_69 = false;
  bool levels_are(char want_first, char want_second) const {
    return first == want_first && second == want_second;
  }
  // ("C", "A"), ("B", "A") or ("B", "B")
  bool middle() const { return levels_are('C', 'A') || levels_are('B', 'A') || levels_are('B', 'B'); }
  // ("D", "A") or ("D", "B")
  bool d_over_strong() const { return levels_are('D', 'A') || levels_are('D', 'B'); }
  // Reads the fields as they stand at the call, so a level raised for age appears here as B.
  std::vector<NamedValue> named() const {
    return {{"first level", std::string(1, first)}, {"second level", std::string(1, second)},
            {"number mark", flag(number_mark)}, {"6-9 mark", flag(mark_69)}};
  }
};

// For every combination of levels that occurs exactly one rule holds.
const LetterRule<Values> kRules[] = {
    // order  letter  levels (first, second), number mark, 6-9 mark; the same in a reader's words
    {1, "E", "levels (A, A), number mark 0, 6-9 mark 0",
     "the 2-6-9 numbers stand out, alone and with the 3-5 numbers, with neither the 6 or 9 nor the 1-4-8 numbers stressed",
     [](const Values& x) { return x.levels_are('A', 'A') && !x.number_mark && !x.mark_69; }},
    {2, "F", "levels (A, A), number mark 0, 6-9 mark 1",
     "the 2-6-9 numbers stand out, alone and with the 3-5 numbers, with the 6 or 9 stressed but not the 1-4-8 numbers",
     [](const Values& x) { return x.levels_are('A', 'A') && !x.number_mark && x.mark_69; }},
    {3, "G", "levels (A, A), number mark 1, 6-9 mark 1",
     "the 2-6-9 numbers stand out, alone and with the 3-5 numbers, with both the 6 or 9 and the 1-4-8 numbers stressed",
     [](const Values& x) { return x.levels_are('A', 'A') && x.number_mark && x.mark_69; }},
    {4, "H", "levels (A, A), number mark 1, 6-9 mark 0",
     "the 2-6-9 numbers stand out, alone and with the 3-5 numbers, with the 1-4-8 numbers stressed but not the 6 or 9",
     [](const Values& x) { return x.levels_are('A', 'A') && x.number_mark && !x.mark_69; }},
    {5, "J", "levels (C, A), (B, A) or (B, B), number mark 0, 6-9 mark 0",
     "the 2-6-9 numbers, alone and with the 3-5 numbers, are of middle strength, with neither the 6 or 9 nor the 1-4-8 numbers stressed",
     [](const Values& x) { return x.middle() && !x.number_mark && !x.mark_69; }},
    {6, "K", "levels (C, A), (B, A) or (B, B), number mark 0, 6-9 mark 1",
     "the 2-6-9 numbers, alone and with the 3-5 numbers, are of middle strength, with the 6 or 9 stressed but not the 1-4-8 numbers",
     [](const Values& x) { return x.middle() && !x.number_mark && x.mark_69; }},
    {7, "L", "levels (C, A), (B, A) or (B, B), number mark 1, 6-9 mark 1",
     "the 2-6-9 numbers, alone and with the 3-5 numbers, are of middle strength, with both the 6 or 9 and the 1-4-8 numbers stressed",
     [](const Values& x) { return x.middle() && x.number_mark && x.mark_69; }},
    {8, "M", "levels (C, A), (B, A) or (B, B), number mark 1, 6-9 mark 0",
     "the 2-6-9 numbers, alone and with the 3-5 numbers, are of middle strength, with the 1-4-8 numbers stressed but not the 6 or 9",
     [](const Values& x) { return x.middle() && x.number_mark && !x.mark_69; }},
    {9, "N", "levels (C, B)",
     "the 2-6-9 numbers are weak, and strong with the 3-5 numbers",
     [](const Values& x) { return x.levels_are('C', 'B'); }},
    {10, "N", "levels (C, C), number mark 0",
     "the 2-6-9 numbers are weak, with the 3-5 numbers too, and the 1-4-8 numbers are not stressed",
     [](const Values& x) { return x.levels_are('C', 'C') && !x.number_mark; }},
    {11, "N", "levels (D, A) or (D, B), number mark 0",
     "the 2-6-9 numbers are faint but strong with the 3-5 numbers, and the 1-4-8 numbers are not stressed",
     [](const Values& x) { return x.d_over_strong() && !x.number_mark; }},
    {12, "P", "levels (D, A) or (D, B), number mark 1",
     "the 2-6-9 numbers are faint but strong with the 3-5 numbers, and the 1-4-8 numbers are stressed",
     [](const Values& x) { return x.d_over_strong() && x.number_mark; }},
    {13, "P", "levels (C, C), number mark 1",
     "the 2-6-9 numbers are weak, with the 3-5 numbers too, and the 1-4-8 numbers are stressed",
     [](const Values& x) { return x.levels_are('C', 'C') && x.number_mark; }},
    {14, "P", "levels (D, C) or (D, D)",
     "the 2-6-9 numbers are faint, and no more than weak with the 3-5 numbers",
     [](const Values& x) { return x.levels_are('D', 'C') || x.levels_are('D', 'D'); }},
};

// Tested once each, in order, on the key as the rows before left it.
const KeyRemap kPairKeys[] = {
    {{"26E-H", "26F-G", "26F-H"}, "26E-G"},
    {{"26E-K", "26F-J", "26F-K"}, "26E-J"},
    {{"26E-M", "26F-L", "26F-M"}, "26E-L"},
    {{"26G-K", "26H-J", "26H-K"}, "26G-J"},
    {{"26G-M", "26H-L", "26H-M"}, "26G-L"},
    {{"26J-M", "26K-L", "26K-M"}, "26J-L"},
};

}  // namespace

// Finds the letter of one name variant: first the two marks, then the levels with their lift by
// age and main digit, then the rules. The lift has to come before apply_rules because it changes
// which rule holds. With both marks 0, levels (D, D) give P by rule 14; lifted for main digit 9
// they become (B, B) and give J by rule 5; lifted for main digit 5 they become (D, B) and give N
// by rule 11.
std::string variant_letter_2p6(const HandOffRecord& record, const PersonProfile& person,
                               int p, int v, RuleTableTrace* trace) {
  const auto& repeat = person.repeat_mark[v];
  Values x;
  // The first sign compares the whole text, so a longer core number that merely ends in 9 does not
  // match. The letter count does not depend on v.
  x.mark_69 = any_sign("6-9 mark",
                       {{"first core number exactly 9", record.core_number(p, v, 0) == "9"},
                        {"repeat mark of 6 above 0", digit_mark(repeat, 6) > 0},
                        {"repeat mark of 9 above 0", digit_mark(repeat, 9) > 0},
                        {"letter count of 9 above 4", record.letter_count(p, 9) > 4}},
                       trace);
  x.number_mark = number_mark(record, person, p, v, trace);

  x.first = person.indicator_level[v][0];
  x.second = person.indicator_level[v][5];
  const std::string age_text = "age " + std::to_string(person.age) + ", main digit " + person.main_digit;
  if (reaches_lift_age(person)) {
    // Main digits 9, 6 and 2 can lift both levels, 5 and 3 only the second. Just the weak levels C
    // and D move, so an A is not pulled down to B.
    if (digit_is_one_of(person.main_digit, "962")) {
      if (weak(x.first)) {
        // The note comes before the assignment so that it names the old level. The std::string
        // wrapper is needed: adding a char to a plain literal would move a pointer instead of
        // appending the letter.
        note(trace, std::string("first level ") + x.first + " becomes B: " + age_text);
        x.first = 'B';
      }
      if (weak(x.second)) {
        note(trace, std::string("second level ") + x.second + " becomes B: " + age_text);
        x.second = 'B';
      }
    }
    // Kept apart from the block above because 5 and 3 leave the first level alone. Levels (C, C)
    // become (C, B) and so pass from rules 10 and 13 to rule 9, whose letter N no longer depends
    // on the number mark.
    if (weak(x.second) && digit_is_one_of(person.main_digit, "53")) {
      note(trace, std::string("second level ") + x.second + " becomes B: " + age_text);
      x.second = 'B';
    }
  }
  return apply_rules<Values>(kRules, x, "", trace);
}

// variant_letter_2p6 is handed over as a callback, so its parameter list must keep the shape
// letter_by_rank expects. A new letter in kRules has to be checked against kRank2p6 too.
std::string letter_2p6(const HandOffRecord& record, const PersonProfile& person, int p,
                       PersonTrace* trace) {
  return letter_by_rank(kRank2p6, record, person, p, trace, variant_letter_2p6);
}

Letters classify_2p6(const Profile& profile, const HandOffRecord& record,
                     ClassifyTrace* trace) {
  return classify_each(profile, record, trace, letter_2p6);
}

// Turns a pair key into the key of the passage it shares. Index 2 holds the first letter and the
// last character the second: "26F-K" becomes "26E-J" by row 2. No row's result is a source of
// another row, so the table changes a key at most once. "26K-P" passes the table untouched and
// becomes "26E-N" below, while "26N-P" stays, since its first letter is not below N.
std::string remap_2p6(std::string pair_key, std::vector<report::KeyStep>* steps) {
  pair_key = remap_key(std::move(pair_key), kPairKeys, steps);
  // A letter from "E" to "M" with "N" or "P" shares one passage: the row
  // after the table's.
  if (pair_key.size() >= 3 && pair_key[2] > 'D' && pair_key[2] < 'N' &&
      (pair_key.back() == 'N' || pair_key.back() == 'P')) {
    // Recorded before the assignment, while pair_key still holds the old key. With six table rows
    // this step gets number 7, and the number follows by itself when a row is added.
    note_rewrite(steps, pair_key, "26E-N", static_cast<int>(std::size(kPairKeys)) + 1);
    pair_key = "26E-N";
  }
  return pair_key;
}

// Taken from kRules, the same table that picks the letters, so a new rule needs no second list
// here.
std::vector<std::string> letters_2p6() { return rule_letters<Values>(kRules, false); }

std::vector<MatchedRule> rules_2p6() { return rule_rows<Values>(kRules); }

}  // namespace affinity::chapters
