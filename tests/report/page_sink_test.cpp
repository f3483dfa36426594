// The sample report on each output device's page sink: what the screen shows
// at each key wait and what reaches paper.
#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "affinity/affinity.h"
#include "support/program.h"

namespace affinity {

namespace {

// Keys from a list; the screen at each wait.
class Window : public ConsoleBackend {
 public:
  std::deque<int> keys;
  std::vector<ScreenModel> waits;
  void present(const ScreenModel&) override {}
  int wait_key(const ScreenModel& model) override {
    waits.push_back(model);
    if (keys.empty()) throw std::runtime_error("no key left");
    const int code = keys.front();
    keys.pop_front();
    return code;
  }
  std::optional<int> poll_key() override { return std::nullopt; }
  void discard_typeahead() override {}
  void bell() override {}
};

class CountingLines : public Printer {
 public:
  int lines = 0;
  int form_feeds = 0;
  void send_raw(std::string_view) override {}
  void print_line(std::string_view, int) override { ++lines; }
  void form_feed() override { ++form_feeds; }
};

bool text_area_blank(const ScreenModel& screen) {
  for (int row = 2; row <= 22; ++row) {
    if (screen.row_text(row).substr(1, 78).find_first_not_of(' ') != std::string::npos) return false;
  }
  return true;
}

// The prompt on row 24, without the frame and the blanks around it.
std::string prompt_of(const ScreenModel& screen) {
  std::string row = screen.row_text(24).substr(1, 78);
  row.erase(0, row.find_first_not_of(' '));
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

TEST(PageSink, EachDeviceShowsAndPrintsItsOwnWay) {
  const std::string more_pgdn = "Press END to exit or PGDN for more...";
  const std::string back = "Press END to exit, PGUP for previous screen or PGDN for more...";
  const std::string more_enter = "Press END to exit or ENTER for more...";
  const std::string closing = "Press END to exit or PGUP for previous screen";
  struct Case {
    const char* device;
    int next_key;                      // at each page prompt; END at the closing prompt
    std::vector<std::string> prompts;  // at each wait, in order
    bool shows_lines;                  // the text area holds the report at the waits
    int printed_lines;
    int pages;
  };
  std::vector<std::string> screen_prompts = {more_pgdn};
  screen_prompts.insert(screen_prompts.end(), 11, back);
  screen_prompts.push_back(closing);
  const Case kCases[] = {
      // "F" counts as the screen does (21 lines a page, a new page for each
      // section), over the printed page's layout, and shows no line.
      {"S", key::kPgDn, screen_prompts, true, 0, 0},
      {"F", key::kEnter, std::vector<std::string>(13, more_enter), false, 0, 0},
      {"P", key::kEnter, {}, false, 322, 5},  // the golden printout's lines and pages
  };
  for (const Case& c : kCases) {
    RecordDocument document = RecordDocument::read_file(testing_support::sample_record());
    document.record().output_device = c.device;
    Window window;
    for (const std::string& prompt : c.prompts) window.keys.push_back(prompt == closing ? key::kEnd : c.next_key);
    CountingLines printer;
    ReportOptions options;
    options.textbase_dir = testing_support::sample_textbase();
    options.today = "06-15-2026";
    options.console = &window;
    options.printer = &printer;
    run_report(document, options);

    std::vector<std::string> prompts;
    for (const ScreenModel& wait : window.waits) {
      prompts.push_back(prompt_of(wait));
      EXPECT_EQ(!c.shows_lines, text_area_blank(wait)) << c.device << ", wait " << prompts.size();
    }
    EXPECT_EQ(c.prompts, prompts) << c.device;
    EXPECT_TRUE(window.keys.empty()) << c.device;
    EXPECT_EQ(c.printed_lines, printer.lines) << c.device;
    EXPECT_EQ(c.pages, printer.form_feeds) << c.device;
    EXPECT_EQ(0, document.record().abandoned) << c.device;
  }
}

}  // namespace

}  // namespace affinity
