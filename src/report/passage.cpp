#include "report/passage.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "report/page_sink.h"
#include "report/run.h"
#include "report/layout.h"
#include "report/pager.h"
#include "report/paper.h"
#include "textbase/decode.h"
#include "textbase/text_base.h"

namespace affinity::report {
namespace {

constexpr int kPassageColumn = 6;             // print column of passage lines

// The line kind of a passage's first line when it opens a section of level 1 to 4.
int section_line_kind(int section_level) {
  constexpr int kKinds[] = {line_kind::kSection1, line_kind::kSection2, line_kind::kSection3,
                            line_kind::kSection4};
  return section_level >= 1 && section_level <= 4 ? kKinds[section_level - 1] : line_kind::kOrdinary;
}

// How the screen pager is to show a stored line again.
LineEntry::Kind coded_entry_kind(const PassageSettings& passage) {
  if (passage.swapped_names == 1) return LineEntry::Kind::kCodedSwapped;
  if (passage.highlight_mode == 1) return LineEntry::Kind::kCodedHighlighted;
  return LineEntry::Kind::kCodedLine;
}

// A heading passage's lines are the chapter's heading, each but the last
// followed by a blank line (the heading rule); section_level is the level of
// the section the line opens, or 0.
void output_line(report::RunState& run, const textbase::JoinedLine& joined, std::string_view coded, bool heading,
                 bool heading_rule, int section_level) {
  PassageSettings& passage = run.passage;
  report::count_line(run);
  report::SinkLine line(heading ? LineKind::kChapterHeading : LineKind::kPassage, joined.text, kPassageColumn);
  line.highlighted = passage.highlight_mode == 1;
  line.section_level = section_level;
  // A joined line is kept as its text: its coded form is two lines.
  if (!joined.joined) {
    line.coded = coded;
    line.coded_kind = coded_entry_kind(passage);
  }
  run.sink().take(run, line);
  if (heading_rule && run.device().heading_rule) {
    report::count_line(run);
    run.sink().take(run, report::SinkLine(LineKind::kBlank));
  }
}

}  // namespace

void emit_passage(report::RunState& run) {
  PassageSettings& passage = run.passage;

  if (passage.spacing_before >= 1 && passage.spacing_before <= 3 && passage.line_kind == line_kind::kOrdinary) {
    passage.line_kind = passage.spacing_before;  // kSpacing1 to kSpacing3
  }
  // On the screen a passage that opens a section starts a new page anyway.
  if (run.device().spacing_before_sections || passage.section_level == 0) {
    report::spacing_before_passage(run, passage.spacing_before);
  }

  const auto range = run.text_base.find_passage(passage.text_base_name, passage.passage_key);
  // The noted lookup, by its place: the list may grow while lines are shown.
  std::optional<std::size_t> noted;
  if (run.key_steps) {
    noted = run.key_steps->size();
    run.key_steps->push_back(report::KeyLookup{passage.passage_key, passage.text_base_name, range.has_value()});
  }
  if (range) {
    const bool heading = !passage.passage_key.empty() && passage.passage_key[0] == 'H';
    const int opens_section = passage.section_level >= 1 && passage.section_level <= 4 ? passage.section_level : 0;
    if (opens_section != 0 && range->first_record <= range->last_record) {
      passage.line_kind = section_line_kind(opens_section);
    }
    bool first_output = true;
    textbase::for_each_passage_line(run.text_base, *range, run.dictionary, [&](textbase::DecodedLine&& line) {
      if (noted) ++std::get<report::KeyLookup>((*run.key_steps)[*noted]).lines;
      std::string text = passage.fill_names == 1
                             ? textbase::fill_placeholders(line.text, run.profile.placeholder_values,
                                                           passage.name_set_offset)
                             : std::move(line.text);
      const textbase::JoinedLine joined = textbase::join_line(passage.join, std::move(text));
      if (joined.held) return;
      const bool heading_rule = heading && line.end_record != range->last_record;
      output_line(run, joined, line.coded, heading, heading_rule, first_output ? opens_section : 0);
      first_output = false;
    });
  }

  passage.spacing_before = 0;
  passage.fill_names = 0;
  passage.swapped_names = 0;
  passage.name_set_offset = 0;
}

}  // namespace affinity::report
