#include "report/page_sink.h"

#include <string>

#include "report/pager.h"
#include "report/paper.h"
#include "report/run.h"

namespace affinity::report {
namespace {

// The printed page's frame, on paper and on the "F" device.
constexpr BannerFrame kPrintedFrame = {"*", "* +", "+ *", "* |", "| *", "-"};
constexpr BannerFrame kBlankFrame = {" ", " ", " ", " ", " ", " "};

// The screen lays the banner out with blanks for its frame and spacing of
// its own; the paper has the spacing of the printed page; "F" lays out the
// printed page as the screen counts it, without the paper's spacing.
constexpr DeviceRow kScreenRow = {
    .banner_frame = kBlankFrame,
    .banner_margin = 8,
    .banner_under_top_margin = false,
    .banner_gaps = {2, 1, 1},
    .banner_end = BannerEnd::kPagePrompt,
    .lines_before_introduction = 0,
    .separators = false,
    .heading_rule = false,
    .spacing_before_sections = false,
    .lines_before_personal_data = 0,
    .stop_message = {},
    .stop_message_column = 0,
    .pages_back = true,
};

constexpr DeviceRow kPaperRow = {
    .banner_frame = kPrintedFrame,
    .banner_margin = 6,
    .banner_under_top_margin = true,
    .banner_gaps = {0, 0, 0},
    .banner_end = BannerEnd::kFrameFoot,
    .lines_before_introduction = 1,
    .separators = true,
    .heading_rule = true,
    .spacing_before_sections = true,
    .lines_before_personal_data = 3,
    .stop_message = " Press ESC to Stop Printer ",
    .stop_message_column = 26,
    .pages_back = false,
};

constexpr DeviceRow kFDeviceRow = {
    .banner_frame = kPrintedFrame,
    .banner_margin = 6,
    .banner_under_top_margin = true,
    .banner_gaps = {0, 0, 0},
    .banner_end = BannerEnd::kFrameFoot,
    .lines_before_introduction = 0,
    .separators = true,
    .heading_rule = false,
    .spacing_before_sections = false,
    .lines_before_personal_data = 0,
    .stop_message = " Press ESC to Stop ",
    .stop_message_column = 30,
    .pages_back = false,
    .takes_lines = false,
};

// The screen pager: 21 lines a page, each shown and kept to page back over.
class ScreenSink final : public PageSink {
 public:
  ScreenSink() : PageSink(kScreenRow) {}
  void open(RunState& run) const override { run.console.clear_text_area(kFirstTextRow, 2); }
  void count_line(RunState& run) const override { count_screen_line(run); }
  void take(RunState& run, const SinkLine& line) const override { show_line(run, line); }
  void end_page(RunState&) const override {}
  void form_feed(RunState&) const override {}
  void close(RunState& run) const override {
    run.screen.last_page = true;
    page_prompt(run);
    run.record.abandoned = 0;
  }
  void finish(RunState&) const override {}
};

// The paper: pages of page_length lines with footers, the stop prompt on the
// screen.
class PaperSink final : public PageSink {
 public:
  PaperSink() : PageSink(kPaperRow) {}
  void open(RunState& run) const override {
    show_stop_message(run, StopMessage::kAtStart);
    send_printer_codes(run, run.record.printer_start_codes);
  }
  void count_line(RunState& run) const override { count_printed_line(run); }
  void take(RunState& run, const SinkLine& line) const override {
    if (run.printer) {
      run.printer->print(
          {line.kind, line.text, line.column, line.highlighted, line.section_level, run.paper.page_number,
           run.chapter_code});
    }
  }
  void end_page(RunState& run) const override { end_paper_page(run); }
  void form_feed(RunState& run) const override {
    if (run.printer) run.printer->form_feed();
  }
  void close(RunState& run) const override {
    run.paper.final_page = true;
    end_paper_page(run);
  }
  void finish(RunState& run) const override {
    send_printer_codes(run, run.record.printer_end_codes);
    if (run.record.caller_state == "S") run.record.caller_state = "SM";
  }

 private:
  static void send_printer_codes(RunState& run, const std::string& codes) {
    if (run.printer && !codes.empty()) run.printer->send_raw(codes);
  }
};

// The "F" device: the printed page's layout, counted as the screen counts,
// with the screen's page prompts and nothing else shown.
class FDeviceSink final : public PageSink {
 public:
  FDeviceSink() : PageSink(kFDeviceRow) {}
  void open(RunState& run) const override { show_stop_message(run, StopMessage::kAtStart); }
  void count_line(RunState& run) const override { count_screen_line(run); }
  void take(RunState&, const SinkLine&) const override {}
  void end_page(RunState& run) const override { end_paper_page(run); }
  void form_feed(RunState&) const override {}
  void close(RunState& run) const override {
    run.paper.final_page = true;
    end_paper_page(run);
  }
  void finish(RunState&) const override {}
};

const ScreenSink kScreenSink;
const PaperSink kPaperSink;
const FDeviceSink kFDeviceSink;

}  // namespace

// The match is exact, so "s" gets the "F" sink. The reference stays good for the whole run, as the
// sinks are constants at namespace scope.
const PageSink& page_sink_for(std::string_view output_device) {
  if (output_device == "S") return kScreenSink;
  if (output_device == "P") return kPaperSink;
  return kFDeviceSink;
}

}  // namespace affinity::report
