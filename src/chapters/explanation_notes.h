#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "chapters/explanation.h"

// A chapter's explanation as a document shows it to a reader (the web page,
// the booklet): each person's letter and why, in the reader's words, then in
// a smaller hand what the practitioner reads: the rules, the values and the
// keys. Each document draws these its own way. Texts are UTF-8, the report's
// CP437 texts in their graphic forms.
namespace affinity::chapters {

// A line of the practitioner's part.
struct ExplanationNote {
  enum class Kind {
    kLine,  // a line of text
    kRule,  // the rule that decided, or that none held
    kList,  // a list of items
  };
  Kind kind = Kind::kLine;
  std::string text;                // kLine, kRule
  std::vector<std::string> items;  // kList; never empty
};

struct PersonExplanation {
  std::string name;    // the person's heading name
  std::string letter;
  std::string words;   // why, in the reader's words; empty: none
  std::vector<ExplanationNote> notes;
};

struct ChapterNotes {
  std::array<PersonExplanation, kPersons> persons;
  std::vector<ExplanationNote> notes;  // of both letters together and the keys; may be empty
};

ChapterNotes explanation_notes(const Explanation& explanation, const ChapterExplanation& chapter);

// The explanation of the chapter with code `code`, or nullptr.
const ChapterExplanation* find_chapter(const Explanation& explanation, std::string_view code);

}  // namespace affinity::chapters
