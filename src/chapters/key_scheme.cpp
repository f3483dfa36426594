/*
 * Shared building blocks for the chapters: working out a letter for each person, forming and
 * rewriting lookup keys, and printing a chapter heading. A letter is taken either straight from a
 * person or from the birth and current names separately, then merged by rank. The trace and step
 * pointers are optional: null records nothing and leaves the results the same.
 */
#include "chapters/key_scheme.h"

#include <algorithm>

#include "report/run.h"
#include "report/layout.h"
#include "report/passage.h"

namespace affinity::chapters {

void note(RuleTableTrace* trace, std::string step) {
  if (trace) trace->steps.push_back(std::move(step));
}

// The rank runs from weakest to strongest, and the scan does not stop at a match, so a later one
// replaces it. With rank "ABC", birth "C" and current "A", the letter is first "A", then "C". If
// neither letter is in the rank, kNoLetter is returned.
std::string merge_by_rank(std::string_view rank, std::string_view birth_letter,
                          std::string_view current_letter, PersonTrace* trace) {
  std::string letter(kNoLetter);
  for (const char candidate : rank) {
    const std::string_view one(&candidate, 1);
    if (birth_letter == one || current_letter == one) letter = one;
  }
  if (trace) {
    std::string order;
    for (const char c : rank) order += (order.empty() ? "" : " ") + std::string(1, c);
    auto shown = [](std::string_view variant) { return variant.empty() ? std::string("none") : std::string(variant); };
    trace->steps.push_back("merged by rank (" + order + ", the later wins): birth name " + shown(birth_letter) +
                           ", current name " + shown(current_letter) + " give " + letter);
    trace->letter = letter;
  }
  return letter;
}

RuleTableTrace* person_table(PersonTrace* trace) {
  if (!trace) return nullptr;
  if (trace->tables.empty()) trace->tables.emplace_back();
  return &trace->tables.front();
}

// `v` must be 0 or 1. The first call makes both tables; the resize in the second changes nothing,
// so a pointer from the first call stays valid and its notes are kept.
RuleTableTrace* variant_table(PersonTrace* trace, int v) {
  if (!trace) return nullptr;
  trace->tables.resize(2);
  trace->tables[0].name = "birth name";
  trace->tables[1].name = "current name";
  return &trace->tables[static_cast<std::size_t>(v)];
}

Letters classify_each(const Profile& profile, const HandOffRecord& record, ClassifyTrace* trace,
                      PersonLetter letter) {
  return {letter(record, profile.persons[0], 0, trace ? &trace->persons[0] : nullptr),
          letter(record, profile.persons[1], 1, trace ? &trace->persons[1] : nullptr)};
}

std::string letter_by_rank(std::string_view rank, const HandOffRecord& record,
                           const PersonProfile& person, int p, PersonTrace* trace, VariantLetter letter) {
  const std::string birth = letter(record, person, p, profile::kBirth, variant_table(trace, profile::kBirth));
  const std::string current = letter(record, person, p, profile::kCurrent, variant_table(trace, profile::kCurrent));
  return merge_by_rank(rank, birth, current, trace);
}

std::string flag(bool value) { return value ? "1" : "0"; }

// The result is read from the list of names, so each sign needs a non-empty name to count. All
// signs are gone through, not just the first that holds, so that the trace names each one.
bool any_sign(std::string_view mark, std::initializer_list<Sign> signs, RuleTableTrace* trace) {
  std::string held;
  for (const Sign& sign : signs) {
    if (sign.holds) held += (held.empty() ? "" : ", ") + std::string(sign.name);
  }
  note(trace, std::string(mark) + (held.empty() ? " 0: none of its signs" : " 1: " + held));
  return !held.empty();
}

void note_rewrite(std::vector<report::KeyStep>* steps, const std::string& before, const std::string& after,
                  int row) {
  if (!steps || before == after) return;
  steps->push_back(report::KeyRewrite{before, after, row});
}

// Rows are applied in sequence, each testing the key as rewritten so far. If row 1 turns "A" into
// "B" and row 2 turns "B" into "C", "A" ends as "C" with two steps noted. Reordering rows can
// therefore change the result.
std::string remap_key(std::string key, std::span<const KeyRemap> table, std::vector<report::KeyStep>* steps) {
  int row_number = 0;
  for (const KeyRemap& row : table) {
    ++row_number;
    if (std::find(row.keys.begin(), row.keys.end(), key) != row.keys.end()) {
      // Noted before the assignment, while `key` still holds the old value.
      note_rewrite(steps, key, std::string(row.becomes), row_number);
      key = row.becomes;
    }
  }
  return key;
}

// Body key "2P2" with letters "A" and "B" gives "2P2A-B"; the order of the letters matters.
std::string pair_key(std::string_view body_key, std::string_view first, std::string_view second) {
  std::string key(body_key);
  key += first;
  key += '-';
  key += second;
  return key;
}

void emit_chapter_heading(report::RunState& run, const ChapterHeading& heading) {
  report::PassageSettings& passage = run.passage;
  passage.text_base_name = heading.text_base_name;
  passage.passage_key = heading.heading_key;
  // Zero means no spacing of its own: the value already in the settings stays in force.
  if (heading.spacing_before != 0) passage.spacing_before = heading.spacing_before;
  passage.section_level = heading.section_level;
  passage.highlight_mode = 1;
  report::begin_highlight(run);
  report::emit_passage(run);
  report::end_highlight(run);
  // The settings belong to the run and outlast this call, so the heading's level is cleared before
  // later passages use them.
  passage.section_level = 0;
}

// Only a one-character number can match: "11" is refused even when `digits` contains '1', and so
// is an empty string.
bool digit_is_one_of(std::string_view main_digit, std::string_view digits) {
  return main_digit.size() == 1 && digits.find(main_digit[0]) != std::string_view::npos;
}

}  // namespace affinity::chapters
