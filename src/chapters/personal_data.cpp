#include "chapters/personal_data.h"

#include <string>

#include "control/run.h"
#include "output/layout.h"
#include "output/pager.h"
#include "output/paper.h"
#include "textbase/passage.h"

namespace chapters {
namespace {

constexpr int kLastSeparatorLine = 53;  // from here on the page has no room for the separator
constexpr int kDataMargin = 6;

}  // namespace

void personal_data_page(control::ReportRun& run) {
  if (run.paper.line_count < kLastSeparatorLine) output::closing_separator(run);
  if (run.on_printer()) {
    run.passage.line_kind = textbase::line_kind::kSpacing3;
    output::blank_lines(run, 3);
  }
  run.passage.line_kind = textbase::line_kind::kSection2;  // the title of the titled block
  output::titled_block(run, "P E R S O N A L   D A T A");

  for (int p = 0; p < control::kPersons; ++p) {
    const control::HandOffRecord& r = run.record;
    output::print_text_line(run, "BIRTH DATE:   " + r.birth_dates[p], kDataMargin);
    output::print_text_line(run, "BIRTH NAME:   " + r.person_names[p][0], kDataMargin);
    output::print_text_line(run, "CURRENT NAME: " + r.person_names[p][1], kDataMargin);
    // Two blank lines part the persons; the page ends right after the second.
    if (p == 0) output::blank_lines(run, 2);
  }

  run.paper.final_page = true;
  output::end_printed_page(run);
  if (run.on_screen()) {
    run.screen.last_page = true;
    output::page_prompt(run);
    run.record.abandoned = 0;
  }
}

}  // namespace chapters
