// The module as a calling program uses it: the public headers only.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "affinity/affinity.h"
#include "support/program.h"

namespace affinity {

namespace {

using testing_support::read_file;
using testing_support::sample_record;
using testing_support::sample_textbase;
using testing_support::TempDir;
using Json = nlohmann::ordered_json;

constexpr const char* kToday = "06-15-2026";

// The caller's window: keys from a list, each screen it was asked to wait on.
class CallerWindow : public affinity::ConsoleBackend {
 public:
  struct Closed : std::runtime_error {
    Closed() : std::runtime_error("the caller's window was closed") {}
  };

  std::deque<int> keys;
  std::vector<affinity::ScreenModel> waited_on;
  int presents = 0;

  void present(const affinity::ScreenModel&) override { ++presents; }
  int wait_key(const affinity::ScreenModel& model) override {
    waited_on.push_back(model);
    if (keys.empty()) throw Closed();
    const int code = keys.front();
    keys.pop_front();
    return code;
  }
  std::optional<int> poll_key() override { return std::nullopt; }
  void discard_typeahead() override {}
  void bell() override {}
};

// The caller's printer: every byte it is handed.
class CallerPrinter : public affinity::PrinterSink {
 public:
  std::string bytes;
  void write(std::string_view more) override { bytes.append(more); }
};

affinity::ReportOptions options_for(affinity::ConsoleBackend& backend) {
  affinity::ReportOptions options;
  options.textbase_dir = sample_textbase();
  options.today = kToday;
  options.console = affinity::ConsoleKind::kBackend;
  options.backend = &backend;
  return options;
}

TEST(ReportApi, RunsOnTheCallersBackendAndHandsTheRecordBack) {
  affinity::RecordDocument document = affinity::RecordDocument::read_file(sample_record());
  CallerWindow window;
  window.keys = {affinity::key::kEnd};
  affinity::run_report(document, options_for(window));

  ASSERT_EQ(1u, window.waited_on.size());
  const affinity::ScreenModel& first_page = window.waited_on[0];
  const affinity::HandOffRecord& record = document.record();
  EXPECT_EQ(201, first_page.at(1, 1).ch) << "the frame's top left corner";
  EXPECT_EQ(record.frame_colour, first_page.at(1, 1).attr);
  EXPECT_NE(std::string::npos, first_page.row_text(24).find("Press END to exit")) << first_page.row_text(24);
  EXPECT_GT(window.presents, 0);
  EXPECT_EQ(1, record.abandoned);
  EXPECT_EQ(1, record.returned);
  const Json handed_back = Json::parse(document.to_json());
  EXPECT_EQ(1, handed_back.at("abandoned"));
  EXPECT_FALSE(handed_back.contains("word_dictionary")) << "the text base's dictionary is not the record's";
}

TEST(ReportApi, TheCallersOwnExceptionEndsTheRunAsItIs) {
  affinity::RecordDocument document = affinity::RecordDocument::read_file(sample_record());
  CallerWindow window;  // no keys: closed at the first wait
  EXPECT_THROW(affinity::run_report(document, options_for(window)), CallerWindow::Closed);
  EXPECT_EQ(0, document.record().returned);
}

TEST(ReportApi, TheCallersPrinterGetsWhatAPrinterFileGets) {
  TempDir dir;
  auto printed = [&](bool to_sink) {
    affinity::RecordDocument document = affinity::RecordDocument::read_file(sample_record());
    document.record().output_device = "P";
    affinity::ReportOptions options;
    options.textbase_dir = sample_textbase();
    options.today = kToday;
    options.console = affinity::ConsoleKind::kKeyScript;
    CallerPrinter sink;
    if (to_sink) {
      options.printer_sink = &sink;
    } else {
      options.printer_path = dir / "printed.prn";
    }
    affinity::run_report(document, options);
    EXPECT_EQ(1, document.record().returned);
    return to_sink ? sink.bytes : read_file(dir / "printed.prn");
  };
  const std::string to_file = printed(false);
  EXPECT_NE(std::string::npos, to_file.find("\r\n\f")) << "CR LF line ends and form feeds";
  EXPECT_EQ(to_file, printed(true));
}

// The caller's own printer takes the same pages line by line, opened by the
// run once the checks have passed, when the caller asks for that.
TEST(ReportApi, TheCallersPrinterTakesThePagesLineByLine) {
  class LinePrinter : public affinity::Printer {
   public:
    std::string as_bytes;  // as a raw printer with LF line ends would get them
    void send_raw(std::string_view bytes) override { as_bytes.append(bytes); }
    void print_line(std::string_view text, int column) override {
      as_bytes += std::string(static_cast<std::size_t>(column - 1), ' ') + std::string(text) + "\n";
    }
    void form_feed() override { as_bytes += '\f'; }
  };
  auto run = [](auto&& attach) {
    affinity::RecordDocument document = affinity::RecordDocument::read_file(sample_record());
    document.record().output_device = "P";
    affinity::ReportOptions options;
    options.textbase_dir = sample_textbase();
    options.today = kToday;
    options.console = affinity::ConsoleKind::kKeyScript;
    options.printer_line_end = affinity::PrinterLineEnd::kLf;
    attach(options);
    affinity::run_report(document, options);
  };
  CallerPrinter sink;
  run([&](affinity::ReportOptions& o) { o.printer_sink = &sink; });
  LinePrinter given, opened;
  run([&](affinity::ReportOptions& o) { o.printer = &given; });
  int opens = 0;
  run([&](affinity::ReportOptions& o) {
    o.open_printer = [&]() -> affinity::Printer& {
      ++opens;
      return opened;
    };
  });
  EXPECT_EQ(sink.bytes, given.as_bytes);
  EXPECT_EQ(sink.bytes, opened.as_bytes);
  EXPECT_EQ(1, opens);
}

// Bad input is reported before anything is shown, as one line naming the place.
TEST(ReportApi, InputErrorsNameTheirPlace) {
  struct Case {
    const char* name;
    void (*change)(affinity::RecordDocument&, affinity::ReportOptions&, const TempDir&);
    const char* message_start;
  };
  const Case kCases[] = {
      {"a malformed date",
       [](affinity::RecordDocument&, affinity::ReportOptions& o, const TempDir&) { o.today = "2026-06-15"; },
       "today: expected a date MM-DD-YYYY"},
      {"an empty text base folder",
       [](affinity::RecordDocument&, affinity::ReportOptions& o, const TempDir& dir) { o.textbase_dir = dir.path(); },
       ""},  // the message names the folder (below)
      {"the printer device without a printer",
       [](affinity::RecordDocument& d, affinity::ReportOptions&, const TempDir&) { d.record().output_device = "P"; },
       "output_device is \"P\": no printer given"},
      {"a printer path that cannot be opened",
       [](affinity::RecordDocument& d, affinity::ReportOptions& o, const TempDir& dir) {
         d.record().output_device = "P";
         o.printer_path = dir / "no folder" / "printed.prn";
       },
       ""},
      {"a bad key script",
       [](affinity::RecordDocument&, affinity::ReportOptions& o, const TempDir&) {
         o.console = affinity::ConsoleKind::kKeyScript;
         o.key_script = "PGDOWN";
       },
       "--keys: token 1 \"PGDOWN\": unknown key"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    affinity::RecordDocument document = affinity::RecordDocument::read_file(sample_record());
    CallerWindow window;
    affinity::ReportOptions options = options_for(window);
    c.change(document, options, dir);
    try {
      affinity::run_report(document, options);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const affinity::InputError& e) {
      const std::string message = e.what();
      EXPECT_EQ(0u, message.rfind(c.message_start, 0)) << c.name << ": " << message;
      if (std::string(c.message_start).empty()) {
        EXPECT_NE(std::string::npos, message.find(dir.path().string())) << c.name << ": " << message;
      }
      EXPECT_EQ(std::string::npos, message.find('\n')) << c.name;
    }
    EXPECT_TRUE(window.waited_on.empty()) << c.name << ": the report started";
    EXPECT_EQ(0, document.record().returned) << c.name;
  }
}

TEST(ReportApi, ASpentKeyScriptIsReportedAndTheRecordNotFinished) {
  affinity::RecordDocument document = affinity::RecordDocument::read_file(sample_record());
  affinity::ReportOptions options;
  options.textbase_dir = sample_textbase();
  options.today = kToday;
  options.console = affinity::ConsoleKind::kKeyScript;
  options.key_script = "PGDN";
  EXPECT_THROW(affinity::run_report(document, options), affinity::KeyScriptExhausted);
  EXPECT_EQ(0, document.record().returned);
}

// A caller that only shows the message catches affinity::Error.
TEST(ReportApi, EveryDocumentedExceptionIsAnError) {
  const std::function<void()> kThrows[] = {
      [] { throw affinity::InputError("input"); },
      [] { throw affinity::RunError("run"); },
      [] { throw affinity::KeyScriptExhausted("keys"); },
      [] { throw affinity::Interrupted(15); },
      [] { affinity::RecordDocument::parse("[", "bad.json"); },
  };
  for (const auto& throws : kThrows) EXPECT_THROW(throws(), affinity::Error);
}

TEST(ReportApi, TheLibraryIsTheVersionOfItsHeaders) {
  const std::string headers = std::to_string(affinity::kVersionMajor) + "." + std::to_string(affinity::kVersionMinor) +
                              "." + std::to_string(affinity::kVersionPatch);
  EXPECT_EQ(headers, affinity::version());
  const auto r = testing_support::run_affinity({"--version"});
  EXPECT_EQ("affinity " + headers + "\n", r.out);
}

TEST(RecordDocument, ARecordMadeInCodeWritesWhatItHolds) {
  affinity::HandOffRecord record;
  record.output_device = "F";
  record.person_names[1][0] = "ANN BELL";
  record.word_dictionary = {"THE"};
  const affinity::RecordDocument document(record);
  EXPECT_FALSE(document.dictionary_in_document());
  const Json written = Json::parse(document.to_json());
  const Json want = Json::parse(R"({"person_names": [["", ""], ["ANN BELL", ""]], "output_device": "F"})");
  EXPECT_EQ(want, written);
}

TEST(RecordDocument, ACopyIsItsOwnAndTheFileComesBackAsWritten) {
  TempDir dir;
  const std::string text = R"({"output_device": "S", "caller_notes": [1, 2], "heading_colour": 30})";
  affinity::RecordDocument original = affinity::RecordDocument::parse(text, "record.json");
  affinity::RecordDocument copy = original;
  copy.record().heading_colour = 31;
  EXPECT_EQ(30, Json::parse(original.to_json()).at("heading_colour"));
  EXPECT_EQ(31, Json::parse(copy.to_json()).at("heading_colour"));

  copy.write_file(dir / "record.json");
  const affinity::RecordDocument again = affinity::RecordDocument::read_file(dir / "record.json");
  EXPECT_EQ(copy.to_json(), again.to_json());
  EXPECT_EQ(Json::array({1, 2}), Json::parse(again.to_json()).at("caller_notes"));
}

TEST(RecordDocument, BadInputNamesTheLabelAndTheMember) {
  try {
    affinity::RecordDocument::parse(R"({"output_device": "S", "heading_colour": "x"})", "mine.json");
    ADD_FAILURE() << "no error";
  } catch (const affinity::InputError& e) {
    EXPECT_STREQ("mine.json: heading_colour: expected an integer", e.what());
  }
}

}  // namespace

}  // namespace affinity
