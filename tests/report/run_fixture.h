#pragma once

// A report run over an in-memory console, a text base folder (an empty one
// unless given) and a printer that collects its bytes: enough to drive the
// pager, the printed pages, the layout lines and the chapters without a
// terminal.

#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "affinity/record.h"
#include "report/run.h"
#include "affinity/raw_printer.h"
#include "console/console.h"
#include "report/pager.h"
#include "support/program.h"
#include "textbase/dictionary.h"
#include "textbase/text_base.h"

namespace affinity {

namespace report_testing {

// Keys come from a script; every blocking read keeps a copy of the screen.
class ScriptedBackend : public ConsoleBackend {
 public:
  struct KeysSpent : std::runtime_error {
    KeysSpent() : std::runtime_error("key script spent") {}
  };

  std::deque<int> keys;            // blocking reads take these in order
  std::map<int, int> polled_keys;  // poll number (from 1) -> key the poll gives
  std::vector<ScreenModel> screens;  // the screen at each blocking read
  int polls = 0;
  int bells = 0;

  void present(const ScreenModel&) override {}
  int wait_key(const ScreenModel& model) override {
    screens.push_back(model);
    if (keys.empty()) throw KeysSpent();
    const int code = keys.front();
    keys.pop_front();
    return code;
  }
  std::optional<int> poll_key() override {
    const auto it = polled_keys.find(++polls);
    if (it == polled_keys.end()) return std::nullopt;
    return it->second;
  }
  void discard_typeahead() override {}
  void bell() override { ++bells; }
};

constexpr int kHeadingColour = 0x1E;
constexpr int kFrameColour = 0x1B;
constexpr int kTextColour = 0x17;
constexpr int kPromptColour = 0x70;

struct RunFixture {
  // The run's page sink is chosen from the device when the run is made.
  explicit RunFixture(const std::string& device, std::filesystem::path text_base_folder = {})
      : record(record_on(device)),
        base_folder(text_base_folder.empty() ? folder.path() : std::move(text_base_folder)) {
    record.heading_colour = kHeadingColour;
    record.frame_colour = kFrameColour;
    record.text_colour = kTextColour;
    record.prompt_colour = kPromptColour;
    record.page_length = "66";
    record.top_margin = "4";
    std::vector<std::string> words(128);
    words[32] = "your";
    words[33] = "life";
    dictionary = textbase::Dictionary(words);
    run.profile.persons[0].heading_name = "JOHN";
    run.profile.persons[1].heading_name = "MARY";
    run.profile.pair_heading = "JOHN AND MARY";
    run.profile.placeholder_values = {"John", "Mary", "", "", "Mary", "John", "", ""};
    console.set_clear_colour(kTextColour);
    console.console_init();
    report::start_output(run);
    run.keep_rules_on = 1;
  }

  static HandOffRecord record_on(const std::string& device) {
    HandOffRecord on_device;
    on_device.output_device = device;
    return on_device;
  }

  // Keys for the blocking reads, in order.
  void press(std::initializer_list<int> codes) { backend.keys.insert(backend.keys.end(), codes); }

  // Columns 7 to 79 of a row, without trailing blanks.
  std::string text_row(int row) const { return trimmed(console.model().row_text(row).substr(6, 73)); }
  static std::string text_row(const ScreenModel& screen, int row) {
    return trimmed(screen.row_text(row).substr(6, 73));
  }
  static std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

  // The printed bytes as lines; a form feed stands as its own element "\f".
  std::vector<std::string> printed_lines() const {
    std::vector<std::string> lines;
    std::string line;
    for (char c : printed) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else if (c == '\f') {
        lines.emplace_back("\f");
      } else {
        line += c;
      }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
  }

  // An entry as the tests write it: "%" a page mark, "@" before a
  // highlighted text, "#", "&" and "~" before a coded line (plain,
  // highlighted, with swapped names), else the text itself.
  static std::string written(const report::LineEntry& entry) {
    using Kind = report::LineEntry::Kind;
    switch (entry.kind) {
      case Kind::kPageMarker: return "%";
      case Kind::kText: return entry.text;
      case Kind::kHighlightedText: return "@" + entry.text;
      case Kind::kCodedLine: return "#" + entry.text;
      case Kind::kCodedHighlighted: return "&" + entry.text;
      case Kind::kCodedSwapped: return "~" + entry.text;
    }
    return "?";
  }
  static report::LineEntry text_entry(std::string text) { return {report::LineEntry::Kind::kText, std::move(text)}; }

  // The entries of the line buffer from 1 to the entry count, as written.
  std::vector<std::string> entries() const {
    const auto& buffer = run.screen.line_buffer;
    std::vector<std::string> written_entries;
    for (int i = 1; i <= run.screen.entry_count; ++i) {
      written_entries.push_back(written(buffer[static_cast<std::size_t>(i)]));
    }
    return written_entries;
  }

  HandOffRecord record;
  ScriptedBackend backend;
  console::Console console{backend};
  testing_support::TempDir folder;
  std::filesystem::path base_folder;
  textbase::TextBase text_base{base_folder};
  textbase::Dictionary dictionary;  // the run's: set in place, the run sees it
  std::string printed;
  StringSink printed_sink{printed};
  RawPrinter printer{printed_sink, PrinterLineEnd::kLf};
  report::RunState run{record, console, text_base, dictionary, &printer};
};

// A text as a printed or shown line puts it at `column` (from 1).
inline std::string at_column(const std::string& text, int column) {
  return std::string(static_cast<std::size_t>(column - 1), ' ') + text;
}

}  // namespace report_testing

}  // namespace affinity
