#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "affinity/record.h"
#include "profile/profile.h"
#include "report/key_step.h"

namespace affinity::report { struct RunState; }

// The chapter table: one row per chapter, in the driver's order. A row holds
// everything the chapter looks up (its heading, body key, person passages,
// pair-key rewriting and the pairs that can occur) and how it classifies the
// persons. The report's run of a chapter and the list of every key the
// report can look up (`textbase keys`, `textbase check`) both read the rows,
// so they cannot tell different stories.
namespace affinity::chapters {

struct ClassifyTrace;
struct MatchedRule;

using Letters = std::array<std::string, 2>;  // first person, second person

// A chapter's text base and heading passage.
struct ChapterHeading {
  std::string_view text_base_name;
  std::string_view heading_key;
  int spacing_before = 0;  // 0: left as the preceding passage left it (0)
  int section_level = 0;
};

// Both persons' letters, noted in the trace when there is one.
using ClassifyLetters = Letters (*)(const Profile& profile, const HandOffRecord& record,
                                    ClassifyTrace* trace);
// A pair key as built, rewritten to the key the chapter looks up; with steps,
// each rewrite is noted with the row of the key table that made it.
using RewritePairKey = std::string (*)(std::string pair_key, std::vector<report::KeyStep>* steps);

struct Chapter {
  std::string_view code;  // "2P1"
  ChapterHeading heading;

  ClassifyLetters classify_letters;
  // Every letter a person can get, "ERR" among them when a person may get none.
  std::vector<std::string> (*letters)();
  // Every row of the chapter's letter table, in table order: a person's
  // table, or the one each of a person's names is read with.
  std::vector<MatchedRule> (*rules)();
  // Whether the classification can give this pair (first person, second
  // person); null: every pair of letters.
  bool (*pair_occurs)(std::string_view first, std::string_view second) = nullptr;

  // A passage under the heading of both persons, one blank line after the
  // chapter heading and before the letters ("C1"); the pair passage then
  // follows under the same heading. Empty: none.
  std::string_view opening_key = {};
  // With different letters, each person's heading and own passage, then the
  // pair heading; with equal letters, the heading of both persons. Without
  // person passages: the pair heading.
  bool person_passages = false;
  // What follows the letter in the second person's passage key: "X", or
  // nothing, so that either person asks for the same key.
  std::string_view second_person_mark = {};
  // With equal letters, a passage of both persons (the body key and the
  // letter twice) under their heading; the pair passage then follows two
  // blank lines below it, without names.
  bool both_persons_passage = false;
  // After a person's own passage (or the passage of both), the person's
  // main-number passage when the main number is one of the 1-4-8 family.
  bool main_number_passages = false;

  std::string_view body_key = {};    // "21": the start of every letter key
  RewritePairKey rewrite = nullptr;  // null: the pair key as built
  bool separator = false;            // the chapter separator after the last passage (on paper)

  Letters classify(const Profile& profile, const HandOffRecord& record,
                   ClassifyTrace* trace = nullptr) const {
    return classify_letters(profile, record, trace);
  }
  // A person's own passage: body key + letter, and the mark for the second person.
  std::string person_key(std::string_view letter, int person) const;
  // The passage of both persons with equal letters: body key + the letter twice.
  std::string both_persons_key(std::string_view letter) const;
  // The pair passage of the letters as given (lower first once the pair-order
  // rule has run): body key + first + "-" + second, as the chapter rewrites it.
  std::string pair_key(std::string_view first, std::string_view second,
                       std::vector<report::KeyStep>* steps = nullptr) const;
};

// The seven chapters in the driver's order: 2P2, 2P1, 2P4, 2P6, 3P2, 3P3, 6P1.
std::span<const Chapter> chapter_table();

// The chapter of the table with `code`, such as "2P1"; the code is one of the
// table's.
const Chapter& chapter(std::string_view code);

// The text base of the introduction, before the chapters.
inline constexpr std::string_view kIntroductionBase = "6P1A";

// The text bases the report reads, each once, in the order it first reads
// them: the introduction's, then the chapters'.
std::span<const std::string_view> report_bases();

// One chapter as its row says: the heading, the letters classified into
// run.chapter_letters, the person and pair passages, the separator.
void run_chapter(report::RunState& run, const Chapter& chapter);

// Runs the chapters of the table in order.
void run_chapters(report::RunState& run);

// Each chapter's letters as classified (before any exchange by the pair-order
// rule), keyed by chapter code in the driver's order.
std::vector<std::pair<std::string, Letters>> classify_all(const Profile& profile,
                                                          const HandOffRecord& record);

}  // namespace affinity::chapters
