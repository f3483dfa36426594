/*
 * Turns the recorded classification and key steps of one chapter into display-ready notes. For
 * both persons it walks the letter tables in order and writes the adjustments, the values and the
 * rules that held, then the steps taken after the tables. Steps on both letters and the key steps
 * go into the chapter's own notes. The recorded report texts are converted from CP437 to UTF-8 as
 * they are copied, so what comes out needs no further conversion.
 */
#include "chapters/explanation_notes.h"

#include <utility>
#include <variant>

#include "base/cp437.h"
#include "chapters/reader_words.h"

namespace affinity::chapters {
namespace {

std::string utf8(std::string_view cp437) { return base::cp437_glyphs_to_utf8(cp437); }

// An empty list adds no note, which keeps the rule that a kList note has items; callers can pass
// step lists unchecked.
void add_list(std::vector<ExplanationNote>& notes, const std::vector<std::string>& cp437) {
  if (cp437.empty()) return;
  ExplanationNote list{ExplanationNote::Kind::kList, {}, {}};
  for (const std::string& each : cp437) list.items.push_back(utf8(each));
  notes.push_back(std::move(list));
}

void add_line(std::vector<ExplanationNote>& notes, ExplanationNote::Kind kind, std::string text) {
  notes.push_back(ExplanationNote{kind, std::move(text), {}});
}

std::string rule_text(const MatchedRule& rule) {
  return "rule " + std::to_string(rule.order) + " gives \"" + utf8(rule.letter) + "\": " + utf8(rule.condition);
}

// One line for each step of a chapter's keys.
std::string key_step_text(const report::KeyStep& step) {
  if (const auto* exchange = std::get_if<report::LetterExchange>(&step)) {
    return "pair order: \"" + utf8(exchange->after[0]) + "\" before \"" + utf8(exchange->after[1]) +
           "\" (the letters were \"" + utf8(exchange->before[0]) + "\" and \"" + utf8(exchange->before[1]) +
           "\"), the letters and the names exchanged";
  }
  if (const auto* rewrite = std::get_if<report::KeyRewrite>(&step)) {
    return utf8(rewrite->before) + " is looked up as " + utf8(rewrite->key) + " (row " + std::to_string(rewrite->row) +
           " of the chapter's key table)";
  }
  // The last alternative is taken without a test: std::get throws std::bad_variant_access if
  // KeyStep holds a kind not handled above.
  const auto& lookup = std::get<report::KeyLookup>(step);
  return utf8(lookup.key) + " in text base " + utf8(lookup.text_base_name);
}

}  // namespace

// `chapter` should come from `explanation`: the names are read from the one and the letters from
// the other, matched by person index.
ChapterNotes explanation_notes(const Explanation& explanation, const ChapterExplanation& chapter) {
  using Kind = ExplanationNote::Kind;
  ChapterNotes out;
  for (int p = 0; p < kPersons; ++p) {
    const PersonTrace& person = chapter.classification.persons[p];
    PersonExplanation& shown = out.persons[p];
    shown.name = utf8(explanation.profile.persons[p].heading_name);
    // This is the letter as classified. A later exchange for the pair order shows only among the
    // key steps, so the persons keep their places here.
    shown.letter = utf8(person.letter);
    shown.words = utf8(reader_words(person));
    for (const RuleTableTrace& table : person.tables) {
      if (!table.name.empty()) add_line(shown.notes, Kind::kLine, table.name + ": letter \"" + utf8(table.letter) + "\"");
      add_list(shown.notes, table.steps);
      if (!table.values.empty()) {
        std::string values;
        for (const NamedValue& value : table.values)
          values += (values.empty() ? "" : ", ") + utf8(value.name) + " " + utf8(value.value);
        add_line(shown.notes, Kind::kLine, "The values: " + values);
      }
      if (table.matched.empty()) {
        // With no row matched there is no last element to read, so the start letter is reported
        // and the rest of this table's notes is skipped.
        add_line(shown.notes, Kind::kRule, "No rule held: the letter stays \"" + utf8(table.start) + "\"");
        continue;
      }
      // Rows are recorded in table order and the last one decides. If rows 2, 5 and 7 held, 7 is
      // shown here and 2 and 5 are listed below as overridden.
      add_line(shown.notes, Kind::kRule, "The deciding rule: " + rule_text(table.matched.back()));
      if (table.matched.size() > 1) {
        add_line(shown.notes, Kind::kLine, "Also held, and overridden by a later rule:");
        ExplanationNote overridden{Kind::kList, {}, {}};
        for (std::size_t i = 0; i + 1 < table.matched.size(); ++i) overridden.items.push_back(rule_text(table.matched[i]));
        shown.notes.push_back(std::move(overridden));
      }
    }
    add_list(shown.notes, person.steps);
  }
  add_list(out.notes, chapter.classification.steps);
  if (!chapter.keys.empty()) {
    add_line(out.notes, Kind::kLine, "The passages looked up, in order:");
    ExplanationNote keys{Kind::kList, {}, {}};
    for (const report::KeyStep& step : chapter.keys) keys.items.push_back(key_step_text(step));
    out.notes.push_back(std::move(keys));
  }
  return out;
}

// The result points into `explanation`, so it is valid only while that object lives and its
// chapter list is unchanged.
const ChapterExplanation* find_chapter(const Explanation& explanation, std::string_view code) {
  for (const ChapterExplanation& chapter : explanation.chapters) {
    if (chapter.code == code) return &chapter;
  }
  return nullptr;
}

}  // namespace affinity::chapters
