#include "chapters/personal_data.h"

#include <string>

#include "report/run.h"
#include "report/layout.h"
#include "report/pager.h"
#include "report/paper.h"
#include "report/passage.h"

namespace affinity::chapters {
namespace {

constexpr int kLastSeparatorLine = 53;  // from here on the page has no room for the separator
constexpr int kDataMargin = 6;

}  // namespace

void personal_data_page(report::RunState& run) {
  if (run.paper.line_count < kLastSeparatorLine) report::closing_separator(run);
  // The paper's spacing before the title; the page rule for 3 lines of
  // spacing holds for its first line.
  run.passage.line_kind = report::line_kind::kSpacing3;
  report::blank_lines(run, run.device().lines_before_personal_data);
  run.passage.line_kind = report::line_kind::kSection2;  // the title of the titled block
  report::titled_block(run, "P E R S O N A L   D A T A");

  for (int p = 0; p < kPersons; ++p) {
    const HandOffRecord& r = run.record;
    report::print_text_line(run, LineKind::kPersonalData, "BIRTH DATE:   " + r.birth_dates[p], kDataMargin);
    report::print_text_line(run, LineKind::kPersonalData, "BIRTH NAME:   " + r.person_names[p][0], kDataMargin);
    report::print_text_line(run, LineKind::kPersonalData, "CURRENT NAME: " + r.person_names[p][1], kDataMargin);
    // Two blank lines part the persons; the page ends right after the second.
    if (p == 0) report::blank_lines(run, 2);
  }

  // The last footer, or the closing prompt on the screen.
  run.sink().close(run);
}

}  // namespace affinity::chapters
