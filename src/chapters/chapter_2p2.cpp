// Chapter 2P2: the balance of the 2-6-9 and 3-5 digits (indicator 5) with the
// 1-4-8 and 7 digits (indicator 6).
#include "chapters/key_scheme.h"
#include "chapters/chapter_rules.h"
#include "base/number_text.h"

namespace affinity::chapters {
namespace {

using profile::kBirth;
using profile::kCombined;
using profile::kCurrent;

// The marks of one name variant. letter_2p2 makes one set for each name and then combines them: A
// and B by choosing a name, C by taking either.
struct GroupMarks {
  bool a = false;  // digits 2, 6, 9
  bool b = false;  // digits 3, 5
  bool c = false;  // digits 1, 4, 7, 8
  // Ranks the marks when two names tie on level: 3 for both, 2 for A alone, 1 for B alone, 0 for
  // neither. Mark C is left out because it plays no part in choosing a name.
  int score() const { return (a ? 2 : 0) + (b ? 1 : 0); }
};

// One sign is enough to set a mark. The variant v selects the repeat and karmic marks, while the
// letter counts depend on p alone and so set the same marks for both names.
GroupMarks variant_marks(const HandOffRecord& record, const PersonProfile& person,
                         int p, int v, RuleTableTrace* trace) {
  const auto& repeat = person.repeat_mark[v];
  const auto& karmic = person.karmic_mark[v];
  auto count = [&](int d) { return record.letter_count(p, d); };
  // A label for the trace only; each variant other than kBirth is called the current name.
  const std::string name = v == kBirth ? "birth name: " : "current name: ";
  GroupMarks marks;
  // The letter limits differ by digit: four letters of 2 or of 6 are a sign, but the 9 needs five.
  marks.a = any_sign(name + "mark A",
                     {{"repeat mark of 2 above 0", digit_mark(repeat, 2) > 0},
                      {"letter count of 2 above 3", count(2) > 3},
                      {"repeat mark of 6 above 0", digit_mark(repeat, 6) > 0},
                      {"letter count of 6 above 3", count(6) > 3},
                      {"repeat mark of 9 above 0", digit_mark(repeat, 9) > 0},
                      {"letter count of 9 above 4", count(9) > 4}},
                     trace);
  // Karmic marks are looked up under the digit their number reduces to: 14 under 5, since 1 + 4 =
  // 5. The 5 needs seven letters to count as a sign, against four for the 3.
  marks.b = any_sign(name + "mark B",
                     {{"repeat mark of 3 above 0", digit_mark(repeat, 3) > 0},
                      {"repeat mark of 5 above 0", digit_mark(repeat, 5) > 0},
                      {"karmic mark 14", !digit_mark(karmic, 5).empty()}, {"letter count of 3 above 3", count(3) > 3},
                      {"letter count of 5 above 6", count(5) > 6}},
                     trace);
  // The birth name's first core number decides for both variants.
  const bool birth_first_seven = base::last_character(record.core_number(p, kBirth, 0)) == "7";
  // The karmic 19, 13 and 16 stand under 1, 4 and 7, the digits they reduce to (1 + 9 = 10, then
  // 1). A birth name whose first core number ends in 7 sets mark C in both sets.
  marks.c = any_sign(name + "mark C",
                     {{"repeat mark of 1 above 0", digit_mark(repeat, 1) > 0},
                      {"karmic mark 19", !digit_mark(karmic, 1).empty()},
                      {"repeat mark of 4 above 0", digit_mark(repeat, 4) > 0},
                      {"karmic mark 13", !digit_mark(karmic, 4).empty()},
                      {"repeat mark of 8 above 0", digit_mark(repeat, 8) > 0},
                      {"letter count of 1 above 4", count(1) > 4},
                      {"letter count of 4 above 3", count(4) > 3}, {"letter count of 8 above 2", count(8) > 2},
                      {"the birth name's first core number ends in 7", birth_first_seven},
                      {"repeat mark of 7 above 0", digit_mark(repeat, 7) > 0},
                      {"karmic mark 16", !digit_mark(karmic, 7).empty()},
                      {"letter count of 7 above 2", count(7) > 2}},
                     trace);
  return marks;
}

// The working values the letter rules read.
struct Values {
  char first = 'D';   // adjusted level of indicator 5
  char second = 'D';  // adjusted level of indicator 6
  bool a = false, b = false, c = false;  // the combined marks
  // Compares all three marks exactly, so a rule must say which marks are absent as well as which
  // are set. The rules pass 1 and 0, which convert to bool.
  bool marks_are(bool want_a, bool want_b, bool want_c) const {
    return a == want_a && b == want_b && c == want_c;
  }
  // Gives the levels as one-letter texts and the marks through flag, under the names used in the
  // rule conditions.
  std::vector<NamedValue> named() const {
    return {{"first level", std::string(1, first)}, {"second level", std::string(1, second)},
            {"mark A", flag(a)}, {"mark B", flag(b)}, {"mark C", flag(c)}};
  }
};

// Every rule that holds sets the letter; the last one that holds decides.
// No two of them hold at once.
const LetterRule<Values> kRules[] = {
    // order  letter  condition, the same in a reader's words
    {1, "J", "first level A, second level C or D, mark C 0",
     "your 2-6-9 and 3-5 numbers stand out over weak 1-4-8 and 7 numbers, with none of the 1, 4, 7 and 8 stressed",
     [](const Values& x) { return x.first == 'A' && weak(x.second) && !x.c; }},
    {2, "N", "first level A, second level C or D, mark C 1",
     "your 2-6-9 and 3-5 numbers stand out over weak 1-4-8 and 7 numbers, with one of the 1, 4, 7 and 8 stressed",
     [](const Values& x) { return x.first == 'A' && weak(x.second) && x.c; }},
    {3, "P", "mark C 0, mark B 1, and either (first level B, second level C or D) or (first level A, second level B)",
     "your 2-6-9 and 3-5 numbers lead your 1-4-8 and 7 numbers, with the 3 or 5 stressed and none of the 1, 4, 7 and 8",
     [](const Values& x) {
       // The same level pairs as rule 6, which takes them when mark B is 0. With mark C set, these
       // pairs go to rules 4, 5 and 7 instead.
       return !x.c && x.b &&
              ((x.first == 'B' && weak(x.second)) || (x.first == 'A' && x.second == 'B'));
     }},
    {4, "Q", "first level A, second level B, mark B 1, mark C 1",
     "your 2-6-9 and 3-5 numbers stand out over strong 1-4-8 and 7 numbers, with the 3 or 5 stressed and one of the 1, 4, 7 and 8 too",
     [](const Values& x) { return x.first == 'A' && x.second == 'B' && x.b && x.c; }},
    {5, "R", "first level A, second level B, mark B 0, mark C 1",
     "your 2-6-9 and 3-5 numbers stand out over strong 1-4-8 and 7 numbers, with one of the 1, 4, 7 and 8 stressed but not the 3 or 5",
     [](const Values& x) { return x.first == 'A' && x.second == 'B' && !x.b && x.c; }},
    {6, "S", "mark C 0, mark B 0, and either (first level B, second level C or D) or (first level A, second level B)",
     "your 2-6-9 and 3-5 numbers lead your 1-4-8 and 7 numbers, with none of the 1, 3, 4, 5, 7 and 8 stressed",
     [](const Values& x) {
       // Differs from rule 3 only in mark B. First level B over second level C with no mark set
       // gives S; setting mark B turns it into P, and setting mark C into T.
       return !x.c && !x.b &&
              ((x.first == 'B' && weak(x.second)) || (x.first == 'A' && x.second == 'B'));
     }},
    {7, "T", "first level B, and either second level B, or second level C or D with mark C 1",
     "your 2-6-9 and 3-5 numbers are strong, and your 1-4-8 and 7 numbers are strong too or have one of the 1, 4, 7 and 8 stressed",
     [](const Values& x) {
       // At second level B the marks do not matter. At a weak second level mark C is required,
       // because without it rule 3 or rule 6 already holds.
       return x.first == 'B' && (x.second == 'B' || (weak(x.second) && x.c));
     }},
    {8, "U",
     "second level A, and either first level B, or first level C with marks A, B, C one of 1 0 1, 1 1 0, 0 0 0, "
     "1 0 0",
     "your 1-4-8 and 7 numbers stand out over 2-6-9 and 3-5 numbers that are strong, or weak with the stress on the 2, 6 or 9 or on nothing",
     [](const Values& x) {
       // At first level B the marks are not read. At first level C the eight combinations of marks
       // are shared out, four here and four in rule 9, so moving one means changing both rules.
       return x.second == 'A' &&
              (x.first == 'B' ||
               (x.first == 'C' && (x.marks_are(1, 0, 1) || x.marks_are(1, 1, 0) ||
                                   x.marks_are(0, 0, 0) || x.marks_are(1, 0, 0))));
     }},
    {9, "V", "second level A, first level C, marks A, B, C one of 1 1 1, 0 0 1, 0 1 0, 0 1 1",
     "your 1-4-8 and 7 numbers stand out over weak 2-6-9 and 3-5 numbers, with the stress on the 3 or 5 or on the 1, 4, 7 or 8",
     [](const Values& x) {
       // The other four combinations at first level C. Marks 0 1 0 give V here, while 1 1 0 give U
       // by rule 8.
       return x.second == 'A' && x.first == 'C' &&
              (x.marks_are(1, 1, 1) || x.marks_are(0, 0, 1) || x.marks_are(0, 1, 0) ||
               x.marks_are(0, 1, 1));
     }},
    {10, "V", "second level A, first level D, mark B 0",
     "your 1-4-8 and 7 numbers stand out over faint 2-6-9 and 3-5 numbers, with neither the 3 nor the 5 stressed",
     [](const Values& x) { return x.second == 'A' && x.first == 'D' && !x.b; }},
    {11, "V", "second level A, first level D, mark B 1, mark A 0",
     "your 1-4-8 and 7 numbers stand out over faint 2-6-9 and 3-5 numbers, with the 3 or 5 stressed but not the 2, 6 or 9",
     [](const Values& x) { return x.second == 'A' && x.first == 'D' && x.b && !x.a; }},
};

}  // namespace

// Takes marks A and B from one name, joins marks across the names where they complete each other,
// then lifts the levels by age and applies the rules. The two mark sets stay unchanged throughout,
// since later steps still need both.
std::string letter_2p2(const HandOffRecord& record, const PersonProfile& person, int p,
                       PersonTrace* trace) {
  RuleTableTrace* table = person_table(trace);
  const GroupMarks birth = variant_marks(record, person, p, kBirth, table);
  const GroupMarks current = variant_marks(record, person, p, kCurrent, table);
  const auto& level = person.indicator_level;
  note(table, "score (2 for mark A, 1 for mark B) " + std::to_string(birth.score()) + " for the birth name, " +
                  std::to_string(current.score()) + " for the current name");

  Values x;
  x.a = birth.a;
  x.b = birth.b;
  const char birth_level = level[kBirth][5];
  const char current_level = level[kCurrent][5];
  // A greater character is a weaker level, so the current name is used when its indicator 5 is
  // stronger, or equal with a higher score. With both at B, a birth name with mark B alone scores
  // 1 and loses to a current name with mark A alone, which scores 2. A full tie keeps the birth
  // name.
  if (birth_level > current_level || (birth_level == current_level && birth.score() < current.score())) {
    x.a = current.a;
    x.b = current.b;
    note(table, std::string("marks A and B of the current name: indicator 5 at ") + birth_level +
                    " for the birth name, " + current_level + " for the current name" +
                    (birth_level == current_level ? ", and the current name scores higher" : ""));
  } else {
    note(table, std::string("marks A and B of the birth name: indicator 5 at ") + birth_level +
                    " for the birth name, " + current_level + " for the current name");
  }
  x.first = level[kCombined][5];
  // Tests the two names' own marks, not x, which holds one name's by now. A birth name with only
  // mark B and a current name with only mark A end with both set, unless the combined level is D.
  if ((x.first == 'A' || x.first == 'B' || x.first == 'C') &&
      ((birth.b && current.a) || (current.b && birth.a))) {
    x.a = true;
    x.b = true;
    note(table, "marks A and B both 1: mark B of one name meets mark A of the other, first level A to C");
  }
  // Only level C is lifted; D stays as it is. The digits are those of both groups that indicator 5
  // covers, 2-6-9 and 3-5.
  if (reaches_lift_age(person) && x.first == 'C' && digit_is_one_of(person.main_digit, "26935")) {
    x.first = 'B';
    note(table, "first level C becomes B: age " + std::to_string(person.age) + " above 39, main digit " +
                    person.main_digit);
  }
  x.second = level[kCombined][6];
  // Either name is enough for mark C, whichever name gave marks A and B.
  x.c = birth.c || current.c;
  // The same lift for the other group. No digit is in both lists, so a single main digit lifts one
  // level at most. First level B, second level C and marks A, B, C of 0 1 0 would give P; lifted
  // to second level B they give T.
  if (reaches_lift_age(person) && x.second == 'C' && digit_is_one_of(person.main_digit, "1487")) {
    x.second = 'B';
    note(table, "second level C becomes B: age " + std::to_string(person.age) + " above 39, main digit " +
                    person.main_digit);
  }

  // Rules with a first level of C or D ask for a second level of A, so a pair such as C and C
  // matches no row. That is why kNoLetter has to be a possible result here.
  std::string letter = apply_rules<Values>(kRules, x, kNoLetter, table);
  if (trace) trace->letter = letter;
  return letter;
}

Letters classify_2p2(const Profile& profile, const HandOffRecord& record,
                     ClassifyTrace* trace) {
  return classify_each(profile, record, trace, letter_2p2);
}

// Both levels "A", for one, leave a person without a letter.
std::vector<std::string> letters_2p2() { return rule_letters<Values>(kRules, true); }

// Built from the same table as the letters, so the two lists keep in step with the rules that
// letter_2p2 applies.
std::vector<MatchedRule> rules_2p2() { return rule_rows<Values>(kRules); }

}  // namespace affinity::chapters
