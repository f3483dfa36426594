#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "report/key_step.h"
#include "affinity/record.h"
#include "profile/profile.h"
#include "textbase/dictionary.h"
#include "textbase/text_base.h"

// Why each person got each chapter letter, and which passages the report
// looks up for it. Everything here is recorded by the code that classifies
// and runs the chapters while it does so: the rule tables note which rows
// held, the letter steps note how they adjusted the values, the key steps
// note each exchange and rewrite, and emit_passage notes each lookup.
namespace affinity::chapters {

// A value a letter rule reads, by its name: {"first level", "B"}.
struct NamedValue {
  std::string name;
  std::string value;
};

// One row of a letter table that held.
struct MatchedRule {
  int order = 0;          // the row's order number in the chapter's table
  std::string letter;
  std::string condition;  // the row's condition in words
  // The same for the person the letter is of: "your 2-6-9 and 3-5 numbers
  // are faint". Where a person has a table per name, the words are of one
  // name's numbers, without "your": "the 1-4-8 numbers are weak".
  std::string reader;
};

// One letter table applied once, to a person or to one name of a person.
struct RuleTableTrace {
  std::string name;                // "" for the person, "birth name" or "current name"
  std::vector<std::string> steps;  // how the values were adjusted, in order
  std::vector<NamedValue> values;  // the values the rows read, as adjusted
  std::string start;               // the letter when no row holds
  std::vector<MatchedRule> matched;  // every row that held, in table order; the last decides
  std::string letter;
};

// How one person's chapter letter came about.
struct PersonTrace {
  std::vector<RuleTableTrace> tables;  // one, or one per name (birth, current)
  std::vector<std::string> steps;      // after the tables: the merge by rank
  std::string letter;
};

// A chapter's classification of both persons.
struct ClassifyTrace {
  std::array<PersonTrace, kPersons> persons;
  std::vector<std::string> steps;  // on both letters together, such as two "V" becoming "U"
};

struct ChapterExplanation {
  std::string code;            // "2P2"
  std::string text_base_name;  // "2P2"
  std::array<std::string, kPersons> letters;  // as classified, before any exchange
  ClassifyTrace classification;
  std::vector<report::KeyStep> keys;  // in order; lookups found only with a text base
};

struct Explanation {
  std::string today;  // MM-DD-YYYY the ages are computed from
  bool with_text_base = false;
  HandOffRecord record;  // as the profile left it (names trimmed, main numbers rewritten)
  Profile profile;
  std::vector<ChapterExplanation> chapters;  // in report order
};

// The text base an explanation's lookups are checked against, and the
// dictionary its passages are decoded with, as a report's inputs hold them.
struct ExplainedBase {
  const textbase::TextBaseFiles& files;
  const textbase::Dictionary& dictionary;
};

// Explains the classification of both persons and the lookups of every
// chapter for `record` (which is not changed), with ages as of `today`
// (MM-DD-YYYY). With `base`, each lookup says whether the base holds the key
// and how many lines its passage has; without it none is found.
Explanation explain(const HandOffRecord& record, std::string_view today, const ExplainedBase* base = nullptr);

}  // namespace affinity::chapters
