// Chapter 2P1: the digits 2, 6 and 9 (indicator 0), the wider 2-6-9 and 3-5
// group (indicator 5) and the digit 7.
#include <algorithm>

#include "chapters/key_scheme.h"
#include "chapters/chapter_rules.h"
#include "base/number_text.h"

namespace affinity::chapters {
namespace {

using profile::kBirth;
using profile::kCombined;
using profile::kCurrent;

// Compares just the last character of the core number's text, so a number written with more than
// one digit counts by its final digit: a text ending in 7 matches "7" whatever stands before it.
bool reduced_digit_is(const HandOffRecord& record, int p, int v, int k, std::string_view digit) {
  return base::last_character(record.core_number(p, v, k)) == digit;
}

// 0 none, 1 signs of 2 only, 2 signs of 6 or 9, 3 a repeated or frequent 2
// together with 6 or 9.
int grade_269(const HandOffRecord& record, const PersonProfile& person, int p, int v) {
  // The repeat marks belong to the name variant v, but the letter counts are asked for with p
  // alone. A sign that comes from a letter count therefore weighs the same in the birth name's
  // grade and the current name's.
  const auto& repeat = person.repeat_mark[v];
  auto count = [&](int d) { return record.letter_count(p, d); };
  int grade = 0;
  // Counts the two sides, the 2 and the 6 or 9, by marks and letter counts only. It is kept apart
  // from the grade because the signs that give grade 1 are not quite those that count here.
  int counter = 0;
  // Only core positions 0 and 1 are looked at. A repeat mark of 2 gives grade 1 only with
  // indicator 8 at 30 or more.
  if (reduced_digit_is(record, p, v, 1, "2") || reduced_digit_is(record, p, v, 0, "2") || count(2) > 3 ||
      (person.indicator_score[v][8] >= 30 && digit_mark(repeat, 2) > 0)) {
    grade = 1;
  }
  // A core number ending in 2 does not count here. With such a number and four letters of 6 the
  // grade is 2; with four letters of 2 and four of 6 both sides count and the grade is 3.
  if (count(2) > 3 || digit_mark(repeat, 2) > 0) ++counter;
  // Overwrites a grade of 1, so signs of 6 or 9 outrank signs of the 2 alone. The 9 needs five
  // letters where the 6 needs four.
  if (digit_mark(repeat, 6) > 0 || digit_mark(repeat, 9) > 0 || count(6) > 3 || count(9) > 4) {
    grade = 2;
    ++counter;
  }
  if (counter == 2) grade = 3;
  return grade;
}

// 0 no 7; 1 a 7 among the later core numbers only; 2 a 7 as the first core
// number, a repeated 7 or the karmic debt 16.
int grade_7(const HandOffRecord& record, const PersonProfile& person, int p, int v) {
  // A karmic mark is a text, where empty means none, while a repeat mark is a number, where 0
  // means none. The two are therefore tested differently.
  const bool marked = !digit_mark(person.karmic_mark[v], 7).empty() || digit_mark(person.repeat_mark[v], 7) > 0;
  const bool first = reduced_digit_is(record, p, v, 0, "7");
  bool later = false;
  // Starts at position 1 because a 7 at position 0 is the stronger sign and is already held in
  // `first`.
  for (int k = 1; k < kCorePositions; ++k) later = later || reduced_digit_is(record, p, v, k, "7");
  // The stronger signs are tested first, so a 7 that is both the first and a later core number
  // gives 2, not 1.
  if (marked || first) return 2;
  return later ? 1 : 0;
}

// The working values for one person, filled and adjusted by letter_2p1 before the rules read them.
// The levels are letters from 'A', the strongest, to 'D', so a greater character is a weaker
// level.
struct Values {
  char first = 'D';   // adjusted level of indicator 0
  char second = 'D';  // adjusted level of indicator 5
  int g269 = 0;       // combined 2-6-9 grade
  int g7 = 0;         // combined 7 grade
  bool first_strong() const { return first == 'A' || first == 'B'; }
  bool first_not_a() const { return first == 'B' || weak(first); }
  // Uses the same names as the rule conditions, so that the values can be read against the text of
  // a rule.
  std::vector<NamedValue> named() const {
    return {{"first level", std::string(1, first)}, {"second level", std::string(1, second)},
            {"2-6-9 grade", std::to_string(g269)}, {"7 grade", std::to_string(g7)}};
  }
};

// Every rule that holds sets the letter; the last one that holds decides.
// No two of them hold at once.
const LetterRule<Values> kRules[] = {
    // order  letter  condition, the same in a reader's words
    {1, "L", "second level A, first level A or B, 2-6-9 grade 0, 7 grade 0",
     "your 2-6-9 and 3-5 numbers stand out and your 2-6-9 numbers are strong, with none of the 2, 6 and 9 stressed and no 7 among your numbers",
     [](const Values& x) { return x.second == 'A' && x.first_strong() && x.g269 == 0 && x.g7 == 0; }},
    {2, "M", "second level A, 2-6-9 grade 2, 7 grade 0",
     "your 2-6-9 and 3-5 numbers stand out, with the 6 or 9 stressed and no 7 among your numbers",
     [](const Values& x) { return x.second == 'A' && x.g269 == 2 && x.g7 == 0; }},
    {3, "N", "second level A, and one of: (7 grade 1, 2-6-9 grade 2); (7 grade 0 or 1, 2-6-9 grade 3); (7 grade 2, 2-6-9 grade 2 or 3, first level A or B)",
     "your 2-6-9 and 3-5 numbers stand out, with the 6 or 9 stressed alongside a 7 or a stressed 2",
     [](const Values& x) {
       // With 7 grade 2 the first level must be A or B, because rule 5 takes that grade at a weak
       // first level. For example, second level A, 2-6-9 grade 3 and 7 grade 2 give N at first
       // level B but Q at first level C.
       return x.second == 'A' && ((x.g7 == 1 && x.g269 == 2) || (x.g7 <= 1 && x.g269 == 3) ||
                                  (x.g7 == 2 && x.g269 >= 2 && x.first_strong()));
     }},
    {4, "P", "second level A, and one of: (7 grade 0 or 1, 2-6-9 grade 1); (7 grade 1, 2-6-9 grade 0); (7 grade 2, 2-6-9 grade 0 or 1, first level A or B)",
     "your 2-6-9 and 3-5 numbers stand out, with a stressed 2 or a 7 but neither the 6 nor the 9 stressed",
     [](const Values& x) {
       // Both grades 0 is left out here, since rules 1 and 5 share that case by first level. A
       // 2-6-9 grade of 2 or 3 belongs to rules 2, 3 and 5.
       return x.second == 'A' && ((x.g7 <= 1 && x.g269 == 1) || (x.g7 == 1 && x.g269 == 0) ||
                                  (x.g7 == 2 && x.g269 <= 1 && x.first_strong()));
     }},
    {5, "Q", "second level A, first level C or D, and either 7 grade 2 or both grades 0",
     "your 2-6-9 and 3-5 numbers stand out while your 2-6-9 numbers alone are weak, and either a 7 leads or repeats in your numbers or nothing of the 2, 6, 7 and 9 shows",
     [](const Values& x) {
       // The zero grades are spelt out because a weak first level alone is not enough: with 2-6-9
       // grade 2 and 7 grade 0, rule 2 gives M whatever the first level.
       return x.second == 'A' && weak(x.first) && (x.g7 == 2 || (x.g269 == 0 && x.g7 == 0));
     }},
    {6, "R", "second level B, first level B, C or D, 2-6-9 grade 0, 7 grade 0",
     "your 2-6-9 and 3-5 numbers are strong, with none of the 2, 6 and 9 stressed and no 7 among your numbers",
     [](const Values& x) { return x.second == 'B' && x.first_not_a() && x.g269 == 0 && x.g7 == 0; }},
    {7, "S", "second level B, first level B, C or D, 2-6-9 grade 2, 7 grade 0",
     "your 2-6-9 and 3-5 numbers are strong, with the 6 or 9 stressed and no 7 among your numbers",
     [](const Values& x) { return x.second == 'B' && x.first_not_a() && x.g269 == 2 && x.g7 == 0; }},
    {8, "T", "second level B, first level B, C or D, and either (7 grade 1 or 2 with 2-6-9 grade 2) or 2-6-9 grade 3",
     "your 2-6-9 and 3-5 numbers are strong, with the 6 or 9 stressed alongside a 7 or a stressed 2",
     [](const Values& x) {
       // Grade 3 needs no 7, as it already joins a 2 to the 6 or 9. Grade 2 without a 7 is left to
       // rule 7.
       return x.second == 'B' && x.first_not_a() && ((x.g7 >= 1 && x.g269 == 2) || x.g269 == 3);
     }},
    {9, "U", "second level B, first level B, C or D, and either 2-6-9 grade 1 or (7 grade 1 or 2 with 2-6-9 grade 0)",
     "your 2-6-9 and 3-5 numbers are strong, with a stressed 2 or a 7 but neither the 6 nor the 9 stressed",
     [](const Values& x) {
       // Grade 1 holds with or without a 7; grade 0 needs one, or rule 6 would hold as well.
       return x.second == 'B' && x.first_not_a() && (x.g269 == 1 || (x.g7 >= 1 && x.g269 == 0));
     }},
    {10, "V", "second level C, first level C or D",
     "your 2-6-9 and 3-5 numbers are weak",
     [](const Values& x) { return x.second == 'C' && weak(x.first); }},
    {11, "W", "first level D, second level D",
     "your 2-6-9 and 3-5 numbers are faint",
     [](const Values& x) { return x.first == 'D' && x.second == 'D'; }},
};

}  // namespace

// Works in a fixed order: the 2-6-9 grade from both names, the first level, the second level, the
// 7 grade, then the rules. The second level depends on whether the age was used on the first, so
// those steps cannot be swapped.
std::string letter_2p1(const HandOffRecord& record, const PersonProfile& person, int p,
                       PersonTrace* trace) {
  RuleTableTrace* table = person_table(trace);
  const auto& level = person.indicator_level;
  const int birth_grade = grade_269(record, person, p, kBirth);
  const int current_grade = grade_269(record, person, p, kCurrent);
  note(table, "2-6-9 grade " + std::to_string(birth_grade) + " for the birth name, " +
                  std::to_string(current_grade) + " for the current name");

  Values x;
  x.g269 = birth_grade;
  // A greater character is a weaker level, so the current name's grade is taken when its indicator
  // 0 is stronger, or equal with a higher grade. Birth level A with grade 1 against current level
  // B with grade 3 keeps 1; with both at B the grade becomes 3.
  if (level[kBirth][0] > level[kCurrent][0] ||
      (level[kBirth][0] == level[kCurrent][0] && birth_grade < current_grade)) {
    x.g269 = current_grade;
    note(table, std::string("the current name's 2-6-9 grade: indicator 0 at ") + level[kBirth][0] +
                    " for the birth name, " + level[kCurrent][0] + " for the current name");
  }
  const char combined = level[kCombined][0];
  // One name brings the 2 and the other the 6 or 9, which together count like grade 3 in a single
  // name. Grades 1 and 3 do not meet this test. It comes after the choice of name so that it
  // overrides it.
  if ((combined == 'A' || combined == 'B') && std::min(birth_grade, current_grade) == 1 &&
      std::max(birth_grade, current_grade) == 2) {
    x.g269 = 3;
    note(table, std::string("2-6-9 grade 3: the names' grades are 1 and 2, indicator 0 at ") + combined);
  }

  x.first = combined;
  // 1 when the age may lift the first level; 2 once it has been used.
  int age_lift = reaches_lift_age(person) && digit_is_one_of(person.main_digit, "962") ? 1 : 0;
  const std::string age_text = "age " + std::to_string(person.age) + " above 39, main digit " + person.main_digit;
  // The lift also clears the 2-6-9 grade. For example, first level C with grade 2 and main digit 9
  // goes on as level B with grade 0.
  if (weak(x.first) && age_lift == 1) {
    note(table, std::string("first level ") + x.first + " becomes B and the 2-6-9 grade 0: " + age_text);
    x.first = 'B';
    x.g269 = 0;
    age_lift = 2;
  }
  // Reached with age_lift still 1 only when the level was B from the start. At B with grade 0
  // nothing changes and age_lift stays 1, so the second level gets no lift from it.
  if (x.g269 > 0 && x.first == 'B' && age_lift == 1) {
    note(table, "2-6-9 grade " + std::to_string(x.g269) + " becomes 0 at first level B: " + age_text);
    x.g269 = 0;
    age_lift = 2;
  }

  x.second = level[kCombined][5];
  if (reaches_lift_age(person) && weak(x.second) && digit_is_one_of(person.main_digit, "35")) {
    note(table, std::string("second level ") + x.second + " becomes B: " + age_text);
    x.second = 'B';
  }
  // Reads age_lift, so it must follow both first-level steps. A second level already lifted by
  // main digit 3 or 5 is B by now and is passed over.
  if (weak(x.second) && age_lift == 2) {
    note(table, std::string("second level ") + x.second + " becomes B with the first level: " + age_text);
    x.second = 'B';
  }

  const int birth_7 = grade_7(record, person, p, kBirth);
  const int current_7 = grade_7(record, person, p, kCurrent);
  // Unlike the 2-6-9 grade, this one ignores the level of the indicator: the name with the clearer
  // 7 decides.
  x.g7 = std::max(birth_7, current_7);
  note(table, "7 grade " + std::to_string(birth_7) + " for the birth name, " + std::to_string(current_7) +
                  " for the current name; the larger counts");
  // Gives the weaker grade 1 and only where no 7 was found. At second level A, first level A and
  // 2-6-9 grade 0, this turns an L into a P.
  if (person.main_digit == "7" && x.g7 == 0 && reaches_lift_age(person)) {
    x.g7 = 1;
    note(table, "7 grade 1: main digit 7, age " + std::to_string(person.age) + " above 39");
  }

  std::string letter = apply_rules<Values>(kRules, x, kNoLetter, table);
  if (trace) trace->letter = letter;
  return letter;
}

Letters classify_2p1(const Profile& profile, const HandOffRecord& record,
                     ClassifyTrace* trace) {
  return classify_each(profile, record, trace, letter_2p1);
}

// A pair with "W" that does not begin with "V" or "W" shares the passage of
// the same pair with "V": 21L-W is looked up as 21L-V.
std::string remap_2p1(std::string pair_key, std::vector<report::KeyStep>* steps) {
  // The length test comes first because position 2 is read and four characters are kept. In a key
  // such as 21L-W, position 2 is the first person's letter and the first four characters are
  // "21L-".
  if (pair_key.size() >= 4 && pair_key.back() == 'W' && pair_key[2] != 'V' && pair_key[2] != 'W') {
    const std::string built = pair_key;
    pair_key = pair_key.substr(0, 4) + "V";
    note_rewrite(steps, built, pair_key, 1);
  }
  return pair_key;
}

// The letters and the rule rows are both taken from kRules, the table letter_2p1 applies, so a new
// row there needs no second list here.
std::vector<std::string> letters_2p1() { return rule_letters<Values>(kRules, false); }

std::vector<MatchedRule> rules_2p1() { return rule_rows<Values>(kRules); }

}  // namespace affinity::chapters
