#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "chapters/chapters.h"

namespace control { struct ReportRun; }

// The steps every chapter shares: its heading, the letter rule tables, the
// merge of two name variants' letters, the letter passage sequence and the
// rewriting of pair keys.
namespace chapters {

// The letter of a person no rule has classified. A pair key built from it is
// longer than six characters and is never found.
inline constexpr std::string_view kNoLetter = "ERR";

// One row of a chapter's letter table: its order number, the letter it sets
// and its condition over the chapter's working values.
template <typename Values>
struct LetterRule {
  int order;
  std::string_view letter;
  bool (*holds)(const Values&);
};

// Every rule that holds sets the letter, so the last one that holds decides;
// when none holds the letter stays `start`.
template <typename Values>
std::string apply_rules(std::span<const LetterRule<Values>> rules, const Values& values,
                        std::string_view start = kNoLetter) {
  std::string letter(start);
  for (const LetterRule<Values>& rule : rules) {
    if (rule.holds(values)) letter = rule.letter;
  }
  return letter;
}

// The person's letter from the letters of the birth and the current name:
// "ERR", then each letter of `rank` in turn that either variant has, so the
// variant letter that stands latest in `rank` wins.
std::string merge_by_rank(std::string_view rank, std::string_view birth_letter,
                          std::string_view current_letter);

// One row of a pair-key table: any of `keys` becomes `becomes`.
struct KeyRemap {
  std::initializer_list<std::string_view> keys;
  std::string_view becomes;
};

// Each row is tested once, in order, against the key as the rows before it
// left it.
std::string remap_key(std::string key, std::span<const KeyRemap> table);

// body key + letter, and + "X" for the second person.
std::string person_key(std::string_view body_key, std::string_view letter, int person);
// body key + the letters as given + "-" between them.
std::string pair_key(std::string_view body_key, std::string_view first, std::string_view second);

// Selects the chapter's text base and emits its heading passage highlighted;
// section_level is back at 0 afterwards.
void emit_chapter_heading(control::ReportRun& run, const ChapterHeading& heading);

// With the two chapter letters of the run: equal letters give one person
// heading for both; different letters give each person's heading and person
// passage, then the pair heading, which may exchange the letters. Leaves the
// pair key (lower letter first) as passage_key with fill_names on.
void letter_passage_sequence(control::ReportRun& run, std::string_view body_key);

// Sets passage_key and emits it.
void emit_key(control::ReportRun& run, std::string_view key);

// main_digit is exactly one of the characters of `digits`.
bool digit_is_one_of(std::string_view main_digit, std::string_view digits);

// A level letter "C" or "D": it sorts after "B".
inline bool weak(char level) { return level > 'B'; }
// A level letter "A" or "B": it sorts before "C".
inline bool strong(char level) { return level < 'C'; }

}  // namespace chapters
