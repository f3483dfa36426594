#pragma once

#include <algorithm>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chapters/chapters.h"
#include "chapters/explanation.h"
#include "report/key_step.h"

namespace affinity::report { struct RunState; }

// The steps every chapter shares: its heading, the letter rule tables, the
// merge of two name variants' letters, the pair keys and their rewriting.
namespace affinity::chapters {

// The letter of a person no rule has classified. A pair key built from it is
// longer than six characters and is never found.
inline constexpr std::string_view kNoLetter = "ERR";

// One row of a chapter's letter table: its order number, the letter it sets,
// its condition in the practitioner's words (as the explanation shows it), the
// same in a reader's words (as the web page tells the person), and the
// condition over the chapter's working values.
template <typename Values>
struct LetterRule {
  int order;
  std::string_view letter;
  std::string_view condition;
  std::string_view reader;
  bool (*holds)(const Values&);
};

// Notes a step of a letter's working values in the trace, when there is one.
void note(RuleTableTrace* trace, std::string step);

// Every rule that holds sets the letter, so the last one that holds decides;
// when none holds the letter stays `start`. With a trace, records the values
// the rules read (Values::named()), every row that held and the letter.
template <typename Values>
std::string apply_rules(std::span<const LetterRule<Values>> rules, const Values& values,
                        std::string_view start = kNoLetter, RuleTableTrace* trace = nullptr) {
  std::string letter(start);
  for (const LetterRule<Values>& rule : rules) {
    if (!rule.holds(values)) continue;
    letter = rule.letter;
    if (trace) {
      trace->matched.push_back(
          {rule.order, std::string(rule.letter), std::string(rule.condition), std::string(rule.reader)});
    }
  }
  if (trace) {
    trace->values = values.named();
    trace->start = start;
    trace->letter = letter;
  }
  return letter;
}

// Every row of a table, in table order, as a trace notes a row that held.
template <typename Values>
std::vector<MatchedRule> rule_rows(std::span<const LetterRule<Values>> rules) {
  std::vector<MatchedRule> rows;
  for (const LetterRule<Values>& rule : rules) {
    rows.push_back({rule.order, std::string(rule.letter), std::string(rule.condition), std::string(rule.reader)});
  }
  return rows;
}

// The letters a table's rows give, in table order and each once, followed by
// "ERR" when no row may hold for some person (`may_leave_no_letter`): every
// letter a person can get from the table.
template <typename Values>
std::vector<std::string> rule_letters(std::span<const LetterRule<Values>> rules, bool may_leave_no_letter) {
  std::vector<std::string> letters;
  for (const LetterRule<Values>& rule : rules) {
    if (std::find(letters.begin(), letters.end(), rule.letter) == letters.end()) letters.emplace_back(rule.letter);
  }
  if (may_leave_no_letter) letters.emplace_back(kNoLetter);
  return letters;
}

// The person's letter from the letters of the birth and the current name:
// "ERR", then each letter of `rank` in turn that either variant has, so the
// variant letter that stands latest in `rank` wins. With a trace, notes the
// merge and the letter.
std::string merge_by_rank(std::string_view rank, std::string_view birth_letter,
                          std::string_view current_letter, PersonTrace* trace = nullptr);

// A person's letter, noted in `trace` when there is one.
using PersonLetter = std::string (*)(const HandOffRecord& record, const PersonProfile& person,
                                     int p, PersonTrace* trace);
// The letter of name variant v (birth or current) of a person.
using VariantLetter = std::string (*)(const HandOffRecord& record, const PersonProfile& person,
                                      int p, int v, RuleTableTrace* trace);

// Both persons' letters, the first person's first, each noted in its part of
// the trace.
Letters classify_each(const Profile& profile, const HandOffRecord& record, ClassifyTrace* trace,
                      PersonLetter letter);

// A person's letter from the letters of the birth and the current name,
// merged by rank; each name's table noted in the trace.
std::string letter_by_rank(std::string_view rank, const HandOffRecord& record,
                           const PersonProfile& person, int p, PersonTrace* trace, VariantLetter letter);

// A person's letter from one table: the trace's single table.
RuleTableTrace* person_table(PersonTrace* trace);
// The table of name variant v (birth or current) of a person classified per name.
RuleTableTrace* variant_table(PersonTrace* trace, int v);

// Yes/no values as the tables write them: 1 or 0.
std::string flag(bool value);

// One sign of a mark that is set when any of its signs holds.
struct Sign {
  std::string_view name;  // "letter count of 9 above 4"
  bool holds;
};

// Whether any sign holds. With a trace, notes the mark and the signs that
// held: "6-9 mark 1: repeat mark of 9 above 0".
bool any_sign(std::string_view mark, std::initializer_list<Sign> signs, RuleTableTrace* trace);

// One row of a pair-key table: any of `keys` becomes `becomes`.
struct KeyRemap {
  std::initializer_list<std::string_view> keys;
  std::string_view becomes;
};

// Each row is tested once, in order, against the key as the rows before it
// left it. With `steps`, each rewrite is noted with its row (from 1).
std::string remap_key(std::string key, std::span<const KeyRemap> table,
                      std::vector<report::KeyStep>* steps = nullptr);

// Notes a rewrite of `before` into `after` by row `row` of a key table, when
// steps are noted and the key changed.
void note_rewrite(std::vector<report::KeyStep>* steps, const std::string& before, const std::string& after,
                  int row);

// body key + the letters as given + "-" between them.
std::string pair_key(std::string_view body_key, std::string_view first, std::string_view second);

// Selects the chapter's text base and emits its heading passage highlighted;
// section_level is back at 0 afterwards.
void emit_chapter_heading(report::RunState& run, const ChapterHeading& heading);

// main_digit is exactly one of the characters of `digits`.
bool digit_is_one_of(std::string_view main_digit, std::string_view digits);

// A level letter "C" or "D": it sorts after "B".
inline bool weak(char level) { return level > 'B'; }
// A level letter "A" or "B": it sorts before "C".
inline bool strong(char level) { return level < 'C'; }

}  // namespace affinity::chapters
