// Chapter 3P2: how each person lives the numbers 1, 4 and 8 (indicator 1),
// with a main-number passage for a person whose main number is one of them.
#include <array>
#include <string>

#include "chapters/key_scheme.h"
#include "chapters/report_chapters.h"
#include "base/number_text.h"
#include "report/run.h"
#include "report/layout.h"

namespace affinity::chapters {
namespace {

using profile::kBirth;
using profile::kCombined;
using profile::kCurrent;

struct Values {
  char level = 'D';         // L: combined level of indicator 1
  bool marked_18 = false;   // combined: karmic 19, a repeated 8 or a repeated 1
  bool marked_4 = false;    // combined: karmic 13 or a repeated 4
  bool no_18 = false;       // no core number of either name ends in 1 or 8
  bool four_first = false;  // the first marked 1, 4 or 8 in scan order is a 4, or there is none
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
    // order  letter  condition
    {1, "J", "L is A, not marked-1-8, not marked-4, no-1-8 flag 0",
     [](const Values& x) { return x.level == 'A' && !x.marked_18 && !x.marked_4 && !x.no_18; }},
    {2, "K", "L is A, no-1-8 flag 1",
     [](const Values& x) { return x.level == 'A' && x.no_18; }},
    {3, "K", "L is A, no-1-8 flag 0, marked-4, not marked-1-8",
     [](const Values& x) { return x.level == 'A' && !x.no_18 && x.marked_4 && !x.marked_18; }},
    {4, "M", "L is A, marked-1-8, not marked-4",
     [](const Values& x) { return x.level == 'A' && x.marked_18 && !x.marked_4; }},
    {5, "N", "L is A, marked-1-8, marked-4",
     [](const Values& x) { return x.level == 'A' && x.marked_18 && x.marked_4; }},
    {6, "P", "L is B, not marked-1-8, not marked-4, no-1-8 flag 0",
     [](const Values& x) { return x.level == 'B' && !x.marked_18 && !x.marked_4 && !x.no_18; }},
    {7, "Q", "L is B, no-1-8 flag 1",
     [](const Values& x) { return x.level == 'B' && x.no_18; }},
    {8, "Q", "L is B, no-1-8 flag 0, marked-4, not marked-1-8",
     [](const Values& x) { return x.level == 'B' && !x.no_18 && x.marked_4 && !x.marked_18; }},
    {9, "Q", "L is B, marked-1-8, marked-4, 4-first flag 1",
     [](const Values& x) { return x.level == 'B' && x.marked_18 && x.marked_4 && x.four_first; }},
    {10, "S", "L is B, marked-1-8, not marked-4",
     [](const Values& x) { return x.level == 'B' && x.marked_18 && !x.marked_4; }},
    {11, "S", "L is B, marked-1-8, marked-4, 4-first flag 0",
     [](const Values& x) { return x.level == 'B' && x.marked_18 && x.marked_4 && !x.four_first; }},
    {12, "T", "L is C",
     [](const Values& x) { return x.level == 'C'; }},
    {13, "V", "L is D",
     [](const Values& x) { return x.level == 'D'; }},
    {14, "Q", "L is C or D, and the letter count of 4 is above 3",
     [](const Values& x) { return weak(x.level) && x.count_4 > 3; }},
    {15, "S", "L is C or D, and the letter count of 1 is above 4 or that of 8 above 2",
     [](const Values& x) { return weak(x.level) && (x.count_1 > 4 || x.count_8 > 2); }},
};

// Tested once each, in order, on the key as the rows before left it.
const KeyRemap kPairKeys[] = {
    {{"32J-T"}, "32J-V"}, {{"32K-T"}, "32K-V"}, {{"32M-T"}, "32M-V"}, {{"32N-T"}, "32N-V"},
    {{"32P-T"}, "32P-V"}, {{"32Q-T"}, "32Q-V"}, {{"32S-T"}, "32S-V"}, {{"32T-V"}, "32V-V"},
};

// Scans the core numbers in weight order, for each position the birth name
// first, with the marks of the name being scanned.
bool four_first(const HandOffRecord& record, const profile::PersonProfile& person, int p) {
  for (int k = 0; k < kCorePositions; ++k) {
    for (const int v : {kBirth, kCurrent}) {
      const std::string_view digit = base::last_character(record.core_number(p, v, k));
      const auto& repeat = person.repeat_mark[v];
      const auto& karmic = person.karmic_mark[v];
      if (digit == "4" && (repeat[4] > 0 || karmic[4] == "13")) return true;
      if ((digit == "1" && (repeat[1] > 0 || karmic[1] == "19")) || (digit == "8" && repeat[8] > 0)) {
        return false;
      }
    }
  }
  return true;
}

bool no_18(const HandOffRecord& record, int p) {
  for (const int v : {kBirth, kCurrent}) {
    for (int k = 0; k < kCorePositions; ++k) {
      const std::string_view digit = base::last_character(record.core_number(p, v, k));
      if (digit == "1" || digit == "8") return false;
    }
  }
  return true;
}

// The main-number passage of a person: emitted with two blank lines before
// it and the names filled in.
void emit_main_number_passage(report::ReportRun& run, int p, std::string_view role) {
  run.passage.spacing_before = 2;
  run.passage.fill_names = 1;
  emit_key(run, main_number_key(run.record, run.profile.persons[p], p, role));
}

void equal_letters(report::ReportRun& run, std::array<bool, 2> flags) {
  const std::string& letter = run.chapter_letters[0];
  report::person_heading(run, 2);
  run.passage.fill_names = 0;
  emit_key(run, "32" + letter + letter);

  if (flags[0] && flags[1]) {
    const std::string first = main_number_key(run.record, run.profile.persons[0], 0, "");
    const std::string second = main_number_key(run.record, run.profile.persons[1], 1, "");
    if (first != second) {
      emit_main_number_passage(run, 0, "M");
      emit_main_number_passage(run, 1, "N");
    } else {
      emit_main_number_passage(run, 0, "P");
    }
  } else if (flags[0]) {
    emit_main_number_passage(run, 0, "M");
  } else if (flags[1]) {
    emit_main_number_passage(run, 1, "N");
  }

  run.passage.spacing_before = 2;
  run.passage.fill_names = 0;
  emit_key(run, equal_pair_key_3p2(letter, run.key_steps));
}

void different_letters(report::ReportRun& run, std::array<bool, 2> flags) {
  constexpr std::string_view kRoles[] = {"M", "N"};
  for (const int p : {0, 1}) {
    report::person_heading(run, p);
    run.passage.fill_names = 0;
    emit_key(run, "32" + run.chapter_letters[p]);  // no "X" for the second person here
    if (flags[p]) emit_main_number_passage(run, p, kRoles[p]);
  }
  // May exchange the letters and select the exchanged names; names filled.
  report::pair_heading(run);
  run.passage.fill_names = 1;
  run.passage.spacing_before = 0;
  emit_key(run, remap_3p2(pair_key("32", run.chapter_letters[0], run.chapter_letters[1]), run.key_steps));
}

}  // namespace

std::string letter_3p2(const HandOffRecord& record, const profile::PersonProfile& person, int p,
                       PersonTrace* trace) {
  RuleTableTrace* table = person_table(trace);
  Values x;
  x.level = person.indicator_level[kCombined][1];
  const auto& repeat = person.repeat_mark[kCombined];
  const auto& karmic = person.karmic_mark[kCombined];
  x.marked_18 = any_sign("marked-1-8",
                         {{"combined karmic mark 19", karmic[1] == "19"},
                          {"combined repeat mark of 8 above 0", repeat[8] > 0},
                          {"combined repeat mark of 1 above 0", repeat[1] > 0}},
                         table);
  x.marked_4 = any_sign("marked-4",
                        {{"combined karmic mark 13", karmic[4] == "13"},
                         {"combined repeat mark of 4 above 0", repeat[4] > 0}},
                        table);
  x.no_18 = no_18(record, p);
  x.four_first = four_first(record, person, p);
  x.count_1 = record.letter_count(p, 1);
  x.count_4 = record.letter_count(p, 4);
  x.count_8 = record.letter_count(p, 8);
  std::string letter = apply_rules<Values>(kRules, x, kNoLetter, table);
  if (trace) trace->letter = letter;
  return letter;
}

Letters classify_3p2(const profile::Profile& profile, const HandOffRecord& record,
                     ClassifyTrace* trace) {
  return classify_each(profile, record, trace, letter_3p2);
}

std::string remap_3p2(std::string pair_key, std::vector<report::KeyStep>* steps) {
  return remap_key(std::move(pair_key), kPairKeys, steps);
}

std::string equal_pair_key_3p2(std::string_view letter, std::vector<report::KeyStep>* steps) {
  const std::string key = pair_key("32", letter, letter);
  if (key != "32T-T") return key;
  note_rewrite(steps, key, "32V-V", 1);
  return "32V-V";
}

bool main_number_flag(const profile::PersonProfile& person) {
  return digit_is_one_of(person.main_digit, "148");
}

std::string main_number_key(char level, int main_number, std::string_view role) {
  if (level == 'C') level = 'B';
  if (main_number == 8) main_number = 1;
  if (main_number == 22) main_number = 4;
  std::string key = "32";
  key += role;
  key += level;
  key += std::to_string(main_number);
  return key;
}

std::string main_number_key(const HandOffRecord& record, const profile::PersonProfile& person,
                            int p, std::string_view role) {
  return main_number_key(person.indicator_level[kCombined][1], base::number_value(record.main_number[p]), role);
}

void chapter_3p2(report::ReportRun& run) {
  emit_chapter_heading(run, chapter("3P2").heading);
  run.chapter_letters = classify_3p2(run.profile, run.record);
  const std::array<bool, 2> flags = {main_number_flag(run.profile.persons[0]),
                                     main_number_flag(run.profile.persons[1])};
  if (run.chapter_letters[0] == run.chapter_letters[1]) {
    equal_letters(run, flags);
  } else {
    different_letters(run, flags);
  }
}

void keys_3p2(KeyCollector& keys) {
  const std::vector<std::string> letters = rule_letters<Values>(kRules, false);
  for (const std::string& first : letters) {
    for (const std::string& second : letters) {
      if (first == second) {
        keys.add("32" + first + first, "passage of both persons, letters " + first + " and " + first);
        const std::string key = equal_pair_key_3p2(first);
        keys.add_pair("32", first, first, [&](std::string) { return key; });
      } else {
        keys.add("32" + first, "one person's passage, " + letter_use(first));
        keys.add_pair("32", first, second, [](std::string key) { return remap_3p2(std::move(key)); });
      }
    }
  }
  // Main-number passages: role M (first person), N (second person), P (both
  // persons with the same key), the level of indicator 1 ("C" as "B").
  const char* kRoles[] = {"M", "N", "P"};
  const char* kRoleUse[] = {"the first person's main-number passage", "the second person's main-number passage",
                            "the main-number passage of both persons (equal letters, same main number)"};
  for (std::size_t r = 0; r < std::size(kRoles); ++r) {
    for (const char level : {'A', 'B', 'D'}) {  // "C" is looked up as "B"
      for (const int number : kMainNumbers) {
        keys.add(main_number_key(level, number, kRoles[r]),
                 std::string(kRoleUse[r]) + ", indicator 1 at level " + (level == 'B' ? "B or C" : std::string(1, level)) +
                     ", main number " + std::to_string(number) + (number == 1 ? " or 8" : number == 4 ? " or 22" : ""));
      }
    }
  }
}

}  // namespace affinity::chapters
