/*
 * Checks the record's output settings and runs the report from console start to hand-back.
 * drive_report() passes one RunState through every step: the output is started, the profile
 * computed, the sink opened, and then the banner, introduction, chapters and personal data page
 * are printed in that order. An abandoned report joins the normal path at end_of_run(), while
 * other exceptions skip it and reach the caller.
 */
#include "control/driver.h"

#include <string>

#include "base/cp437.h"
#include "affinity/errors.h"
#include "chapters/chapters.h"
#include "chapters/personal_data.h"
#include "control/banner.h"
#include "base/number_text.h"
#include "affinity/record.h"
#include "report/run.h"
#include "report/layout.h"
#include "report/pager.h"
#include "report/paper.h"
#include "report/passage.h"

namespace affinity::control {
namespace {

void introduction(report::RunState& run) {
  report::PassageSettings& passage = run.passage;
  passage.text_base_name = chapters::kIntroductionBase;
  passage.passage_key = "HI";
  passage.highlight_mode = 1;
  report::begin_highlight(run);
  report::emit_passage(run);
  report::end_highlight(run);

  passage.passage_key = "I";
  // Set only after the heading passage "HI" has gone out, so these two settings are made for the
  // body passage "I".
  passage.fill_names = 1;
  passage.spacing_before = 3;
  report::emit_passage(run);
}

}  // namespace

void check_report_settings(const HandOffRecord& record, std::string_view file_label) {
  const std::string label(file_label);
  const std::string& device = record.output_device;
  // A record without the member holds its empty value.
  if (device.empty()) {
    throw InputError(label + ": output_device: missing or empty; put \"S\" to show the report on the screen, " +
                     "\"P\" to print it (--printer names where), or \"F\" for the status line only");
  }
  if (device != "S" && device != "P" && device != "F") {
    throw InputError(label + ": output_device: \"" + base::cp437_to_utf8(device) + "\" is not \"S\", \"P\" or \"F\"");
  }
  // The printed page's blank lines are written one by one: a length of
  // billions would be gigabytes of empty paper. Only the printer reads them;
  // the screen and "F" run with any value.
  if (device != "P") return;
  // Holds references into the record, so the texts are not copied; the table must not outlive the
  // record.
  const struct {
    const char* name;
    const std::string& text;
  } kLineCounts[] = {{"page_length", record.page_length}, {"top_margin", record.top_margin}};
  for (const auto& member : kLineCounts) {
    // The limit itself is accepted: 1000 passes and 1001 is refused.
    if (base::number_value(member.text) > kMaxPrintedLines) {
      throw InputError(label + ": " + member.name + ": \"" + base::cp437_to_utf8(member.text) + "\" is more than " +
                       std::to_string(kMaxPrintedLines) + " lines");
    }
  }
}

void drive_report(report::RunState& run, std::string_view today) {
  try {
    run.console.set_clear_colour(run.record.text_colour);
    run.console.console_init();
    report::start_output(run);

    run.profile = profile::compute_profile(run.record, today);

    report::move_divider(run, report::kDividerRow, report::kDividerRow);
    run.sink().open(run);

    // Off for the banner alone and on again before the introduction; an abandon at the banner's
    // page prompt skips the second assignment.
    run.keep_rules_on = 0;
    print_banner(run);
    run.keep_rules_on = 1;

    report::blank_lines(run, run.device().lines_before_introduction);
    introduction(run);
    chapters::run_chapters(run);
    chapters::personal_data_page(run);
  } catch (const report::ReportAbandoned&) {
    // The user ended the report; the record says so in `abandoned`.
  }
  end_of_run(run);
}

void end_of_run(report::RunState& run) {
  // The sink finishes first, while the text base and the console are still open. If it throws,
  // none of the steps below run and `returned` is not set here.
  run.sink().finish(run);
  report::end_highlight(run);
  report::move_divider(run, report::kDividerRow, 0);
  run.record.returned = 1;
  run.text_base.close();
  run.console.console_restore();
}

}  // namespace affinity::control
