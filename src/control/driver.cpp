#include "control/driver.h"

#include <string>

#include "base/cp437.h"
#include "base/errors.h"
#include "chapters/chapters.h"
#include "chapters/personal_data.h"
#include "control/banner.h"
#include "control/number_text.h"
#include "control/record.h"
#include "control/run.h"
#include "output/layout.h"
#include "output/pager.h"
#include "output/paper.h"
#include "textbase/passage.h"

namespace control {
namespace {

void send_printer_codes(ReportRun& run, const std::string& codes) {
  if (run.printer && !codes.empty()) run.printer->send_raw(codes);
}

void introduction(ReportRun& run) {
  textbase::PassageSettings& passage = run.passage;
  passage.text_base_name = chapters::kIntroductionBase;
  passage.passage_key = "HI";
  passage.highlight_mode = 1;
  output::begin_highlight(run);
  textbase::emit_passage(run);
  output::end_highlight(run);

  passage.passage_key = "I";
  passage.fill_names = 1;
  passage.spacing_before = 3;
  textbase::emit_passage(run);
}

}  // namespace

void check_report_settings(const HandOffRecord& record, std::string_view file_label) {
  const std::string label(file_label);
  const std::string& device = record.output_device;
  if (device != "S" && device != "P" && device != "F") {
    throw base::InputError(label + ": output_device: \"" + base::cp437_to_utf8(device) + "\" is not \"S\", \"P\" or \"F\"");
  }
  // The printed page's blank lines are written one by one: a length of
  // billions would be gigabytes of empty paper.
  const struct {
    const char* name;
    const std::string& text;
  } kLineCounts[] = {{"page_length", record.page_length}, {"top_margin", record.top_margin}};
  for (const auto& member : kLineCounts) {
    if (number_value(member.text) > kMaxPrintedLines) {
      throw base::InputError(label + ": " + member.name + ": \"" + base::cp437_to_utf8(member.text) + "\" is more than " +
                       std::to_string(kMaxPrintedLines) + " lines");
    }
  }
}

void run_report(ReportRun& run, std::string_view today) {
  try {
    run.console.set_clear_colour(run.record.text_colour);
    run.console.console_init();
    output::start_output(run);

    run.profile = profile::compute_profile(run.record, today);

    if (run.on_screen()) run.console.clear_text_area(2, 2);
    output::move_divider(run, output::kDividerRow, output::kDividerRow);
    if (run.on_printer() || run.on_f_device()) output::show_stop_message(run, output::StopMessage::kAtStart);
    if (run.on_printer()) send_printer_codes(run, run.record.printer_start_codes);

    run.keep_rules_on = 0;
    print_banner(run);
    run.keep_rules_on = 1;

    if (run.on_printer()) output::blank_lines(run, 1);
    introduction(run);
    chapters::run_chapters(run);
    chapters::personal_data_page(run);
  } catch (const ReportAbandoned&) {
    // The user ended the report; the record says so in `abandoned`.
  }
  end_of_run(run);
}

void end_of_run(ReportRun& run) {
  if (run.on_printer()) {
    send_printer_codes(run, run.record.printer_end_codes);
    if (run.record.caller_state == "S") run.record.caller_state = "SM";
  }
  output::end_highlight(run);
  output::move_divider(run, output::kDividerRow, 0);
  run.record.returned = 1;
  run.text_base.close();
  run.console.console_restore();
}

}  // namespace control
