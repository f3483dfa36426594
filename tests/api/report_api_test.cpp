// The module as a calling program uses it: the public headers only.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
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

using testing_support::kToday;

// SIGTERMs the caller's own handler saw.
volatile std::sig_atomic_t& terms_seen() {
  // A signal handler without captures can reach this static, and volatile sig_atomic_t is a type
  // such a handler may write.
  static volatile std::sig_atomic_t seen = 0;
  return seen;
}

// The caller's window: keys from a list, each screen it was asked to wait on.
class CallerWindow : public affinity::ConsoleBackend {
 public:
  // Derived from std::runtime_error and not from an affinity type, so a test that catches it knows
  // the run passed on a foreign exception unchanged.
  struct Closed : std::runtime_error {
    Closed() : std::runtime_error("the caller's window was closed") {}
  };

  // Taken from the front, one for each wait; a wait that finds the list empty counts as the window
  // being closed.
  std::deque<int> keys;
  std::vector<affinity::ScreenModel> waited_on;
  int presents = 0;
  ~CallerWindow() override = default;

  void present(const affinity::ScreenModel&) override { ++presents; }
  int wait_key(const affinity::ScreenModel& model) override {
    // The screen is recorded before the key list is looked at, so waited_on also holds the screen
    // of a wait that ends in Closed.
    waited_on.push_back(model);
    if (keys.empty()) throw Closed();
    const int code = keys.front();
    keys.pop_front();
    return code;
  }
  // No key is ready between waits, so the listed keys are spent by wait_key alone and a test can
  // pair them with the screens waited on.
  std::optional<int> poll_key() override { return std::nullopt; }
  void discard_typeahead() override {}
  void bell() override {}
};

// The caller's printer: every byte it is handed.
class CallerPrinter : public affinity::PrinterSink {
 public:
  std::string bytes;
  // Output may arrive in any number of pieces; appending makes the result independent of how it
  // was split.
  void write(std::string_view more) override { bytes.append(more); }
};

// The options keep the address of the backend, so the window must outlive the run. The fixed date
// keeps the expected output the same on any day.
affinity::ReportOptions options_for(affinity::ConsoleBackend& backend) {
  affinity::ReportOptions options;
  options.textbase_dir = sample_textbase();
  options.today = kToday;
  options.console = &backend;
  return options;
}

// One END at the first page prompt ends the report early. That is still a regular return, so the
// record is expected to come back both abandoned and returned.
TEST(ReportApi, RunsOnTheCallersBackendAndHandsTheRecordBack) {
  affinity::RecordDocument document = affinity::RecordDocument::read_file(sample_record());
  CallerWindow window;
  window.keys = {affinity::key::kEnd};
  affinity::run_report(document, options_for(window));

  // An assertion and not an expectation, because the next line reads element 0.
  ASSERT_EQ(1u, window.waited_on.size());
  const affinity::ScreenModel& first_page = window.waited_on[0];
  const affinity::HandOffRecord& record = document.record();
  EXPECT_EQ(201, first_page.at(1, 1).ch) << "the frame's top left corner";
  EXPECT_EQ(record.frame_colour, first_page.at(1, 1).attr);
  EXPECT_NE(std::string::npos, first_page.row_text(24).find("Press END to exit")) << first_page.row_text(24);
  EXPECT_GT(window.presents, 0);
  EXPECT_EQ(1, record.abandoned);
  EXPECT_EQ(1, record.returned);
  // Reads the flags again from the written JSON, so a value set in memory but lost on writing
  // would show.
  const Json handed_back = Json::parse(document.to_json());
  EXPECT_EQ(1, handed_back.at("abandoned"));
  EXPECT_FALSE(handed_back.contains("word_dictionary")) << "the text base's dictionary is not the record's";
}

// A window written for the name acquire() had before, take(), is still
// started, once, before anything is shown.
TEST(ReportApi, AWindowThatOverridesTakeIsStillStarted) {
  struct OlderWindow : CallerWindow {
    // Stays -1 if take() is not called. The expected 0 therefore shows that it was called, and
    // that nothing had been presented by then; a later second call would store a higher count.
    int presents_when_taken = -1;
    void take() override { presents_when_taken = presents; }
  };
  affinity::RecordDocument document = affinity::RecordDocument::read_file(sample_record());
  OlderWindow window;
  window.keys = {affinity::key::kEnd};
  affinity::run_report(document, options_for(window));
  EXPECT_EQ(0, window.presents_when_taken);
  EXPECT_EQ(1, document.record().returned);
}

// The screen log goes around any console, the caller's window too: a
// snapshot at each key wait, one at the end, as the window saw them.
TEST(ReportApi, AScreenLogGoesAroundTheCallersWindow) {
  TempDir dir;
  affinity::RecordDocument document = affinity::RecordDocument::read_file(sample_record());
  CallerWindow window;
  // Two keys give two waits: PgDn leaves the first page and END ends the report on the second.
  window.keys = {affinity::key::kPgDn, affinity::key::kEnd};
  // The log wraps the window and is itself given to the run as the console, so screens and keys
  // pass through it to the window and back.
  affinity::ScreenLogConsole log(window, dir / "screen.log");
  affinity::run_report(document, options_for(log));

  ASSERT_EQ(2u, window.waited_on.size());
  const std::string text = read_file(dir / "screen.log");
  const std::size_t second = text.find("=== screen 2 ===\n");
  const std::size_t final = text.find("=== final ===\n");
  // These three are assertions because the comparison after them needs real positions: npos is the
  // largest size_t, so a missing final snapshot would otherwise still count as lying after the
  // second.
  ASSERT_EQ(0u, text.find("=== screen 1 ===\n")) << text.substr(0, 200);
  ASSERT_NE(std::string::npos, second);
  ASSERT_NE(std::string::npos, final);
  EXPECT_LT(second, final);
  // The search starts at the second snapshot, so the same prompt on screen 1 cannot satisfy it.
  EXPECT_NE(std::string::npos, text.find("Press END to exit", second)) << "the page the window waited on";
  EXPECT_EQ(1, document.record().returned);
}

TEST(ReportApi, TheCallersOwnExceptionEndsTheRunAsItIs) {
  affinity::RecordDocument document = affinity::RecordDocument::read_file(sample_record());
  CallerWindow window;  // no keys: closed at the first wait
  EXPECT_THROW(affinity::run_report(document, options_for(window)), CallerWindow::Closed);
  // A run that ends by an exception does not mark the record as returned.
  EXPECT_EQ(0, document.record().returned);
}

TEST(ReportApi, TheCallersPrinterGetsWhatAPrinterFileGets) {
  TempDir dir;
  // Does the same run twice, differing only in where the printer puts its bytes. The record is
  // read anew each time, so nothing the first run changed reaches the second.
  auto printed = [&](bool to_sink) {
    affinity::RecordDocument document = affinity::RecordDocument::read_file(sample_record());
    document.record().output_device = "P";
    affinity::ReportOptions options;
    options.textbase_dir = sample_textbase();
    options.today = kToday;
    // The script is empty, so a wait for a key during printing would throw KeyScriptExhausted and
    // fail the test.
    affinity::KeyScriptConsole no_keys("");
    options.console = &no_keys;
    CallerPrinter sink;
    // Both arms are temporaries of the same type, so the chosen printer is built in place, without
    // a copy or a move.
    affinity::RawPrinter printer = to_sink ? affinity::RawPrinter(sink) : affinity::RawPrinter(dir / "printed.prn");
    options.printer = &printer;
    affinity::run_report(document, options);
    EXPECT_EQ(1, document.record().returned);
    // The file is read while the printer still exists: its bytes must be there once run_report
    // returns, not only after the printer is destroyed.
    return to_sink ? sink.bytes : read_file(dir / "printed.prn");
  };
  const std::string to_file = printed(false);
  // Looks at the content before the two outputs are compared, since two empty outputs would be
  // equal as well.
  EXPECT_NE(std::string::npos, to_file.find("\r\n\f")) << "CR LF line ends and form feeds";
  EXPECT_EQ(to_file, printed(true));
}

// A record that brings its own word dictionary (here WORDS.TXT's entries, as
// the bases were coded against them) prints what the text base's gives, and
// hands its dictionary back. The run decodes with the dictionary checked, even
// when the record's is changed between the check and the run.
TEST(ReportApi, TheRecordsOwnDictionaryPrintsAsWordsTxtDoes) {
  TempDir dir;
  const Json words = testing_support::words_of(sample_textbase() / "WORDS.TXT");
  const std::string own = testing_support::sample_record_with(dir, Json{{"word_dictionary", words}});
  // Returns the printed bytes of one run. With change_after_check the record's dictionary is
  // replaced in the gap between building the Report and running it.
  auto printed = [&](const std::filesystem::path& path, bool change_after_check) {
    affinity::RecordDocument document = affinity::RecordDocument::read_file(path);
    document.record().output_device = "P";
    affinity::ReportOptions options;
    options.textbase_dir = sample_textbase();
    options.today = kToday;
    affinity::KeyScriptConsole no_keys("");
    options.console = &no_keys;
    CallerPrinter sink;
    affinity::RawPrinter printer(sink);
    options.printer = &printer;
    affinity::Report report(document, options);
    // Three entries "x" in place of the full list: a run that decoded with these would print other
    // text and fail the last comparison below.
    if (change_after_check) document.record().word_dictionary.assign(3, "x");
    report.run();
    const Json handed_back = Json::parse(document.to_json());
    // The member is written just when the document came with it, so the plain sample record must
    // not gain a dictionary by being run.
    EXPECT_EQ(document.dictionary_in_document(), handed_back.contains("word_dictionary"));
    // After the change the record no longer holds the original words, so only an unchanged run is
    // compared with them.
    if (document.dictionary_in_document() && !change_after_check) {
      EXPECT_EQ(words, handed_back.at("word_dictionary"));
    }
    return sink.bytes;
  };
  const std::string from_words_txt = printed(sample_record(), false);
  // Shows that a real report was printed; without it the two comparisons below could pass on empty
  // output.
  EXPECT_GT(from_words_txt.size(), 5000u);
  EXPECT_EQ(from_words_txt, printed(own, false));
  EXPECT_EQ(from_words_txt, printed(own, true));
}

// The caller's own printer takes the same pages line by line, opened by the
// run once the checks have passed and ended once the report has ended well.
TEST(ReportApi, TheCallersPrinterTakesThePagesLineByLine) {
  class LinePrinter : public affinity::Printer {
   public:
    std::string as_bytes;  // as a raw printer with LF line ends would get them
    std::string calls;     // b: begin_pages, e: end_pages, l: a line before begin_pages or after end_pages
    void begin_pages() override { calls += 'b'; }
    void send_raw(std::string_view bytes) override {
      // calls is exactly "b" only between begin_pages and end_pages. A line sent too early makes
      // it start with "l", and a line sent after the end turns "be" into "bel".
      if (calls != "b") calls += 'l';
      as_bytes.append(bytes);
    }
    void print_line(std::string_view text, int column) override {
      if (calls != "b") calls += 'l';
      // Columns count from 1, so column 5 gives 4 spaces. A column below 1 would wrap to a huge
      // count in the cast.
      as_bytes += std::string(static_cast<std::size_t>(column - 1), ' ') + std::string(text) + "\n";
    }
    void form_feed() override { as_bytes += '\f'; }
    void end_pages() override { calls += 'e'; }
  };
  // Takes the printer by its base class, so the raw printer and the line printer go through the
  // same run. A spent key script is caught here, which leaves the caller to inspect what was
  // printed until then.
  auto run = [](affinity::Printer& printer, const char* keys) {
    affinity::RecordDocument document = affinity::RecordDocument::read_file(sample_record());
    document.record().output_device = "P";
    affinity::ReportOptions options;
    options.textbase_dir = sample_textbase();
    options.today = kToday;
    affinity::KeyScriptConsole console(keys);
    options.console = &console;
    options.printer = &printer;
    try {
      affinity::run_report(document, options);
    } catch (const affinity::KeyScriptExhausted&) {
    }
  };
  CallerPrinter sink;
  // LF line ends match the "\n" that print_line adds above; with CR LF the two byte strings could
  // not be equal.
  affinity::RawPrinter raw(sink, affinity::PrinterLineEnd::kLf);
  run(raw, "");
  LinePrinter lines;
  run(lines, "");
  EXPECT_EQ(sink.bytes, lines.as_bytes);
  // One opening, one end and no "l": the lines came inside the pages.
  EXPECT_EQ("be", lines.calls);

  // A run cut short leaves the pages unended.
  LinePrinter cut;
  run(cut, "ESC@1");
  // Neither "e" nor "l": end_pages was not called, and no line was sent before the pages were
  // opened.
  EXPECT_EQ("b", cut.calls);
}

// Bad input is reported before anything is shown, as one line naming the place.
TEST(ReportApi, InputErrorsNameTheirPlace) {
  // A case's folder, and the consoles and printers it gives the run.
  struct Given : TempDir {
    // Optional, so a case builds only what it needs. They live in Given because the options point
    // at them until the run is over, and as members they are destroyed before the TempDir base.
    std::optional<affinity::RawPrinter> printer;
    std::optional<affinity::KeyScriptConsole> keys;
    std::optional<affinity::ScreenLogConsole> log;
  };
  struct Case {
    const char* name;
    // A plain function pointer: the cases capture nothing and get all they change through the
    // three arguments.
    void (*change)(affinity::RecordDocument&, affinity::ReportOptions&, Given&);
    // An empty string means that the message is checked for the case's folder instead, whose path
    // is known only at run time.
    const char* message_start;
  };
  const Case kCases[] = {
      {"a malformed date",
       [](affinity::RecordDocument&, affinity::ReportOptions& o, Given&) { o.today = "2026-06-15"; },
       "today: expected a date MM-DD-YYYY"},
      {"an empty text base folder",
       [](affinity::RecordDocument&, affinity::ReportOptions& o, Given& dir) { o.textbase_dir = dir.path(); },
       ""},  // the message names the folder (below)
      {"the printer device without a printer",
       [](affinity::RecordDocument& d, affinity::ReportOptions&, Given&) { d.record().output_device = "P"; },
       "output_device is \"P\": no printer given"},
      {"a printer path that cannot be opened",
       [](affinity::RecordDocument& d, affinity::ReportOptions& o, Given& dir) {
         // The device must be "P" for the printer to matter. Its path lies in a folder that was
         // not created, so the file cannot be opened.
         d.record().output_device = "P";
         o.printer = &dir.printer.emplace(dir / "no folder" / "printed.prn");
       },
       ""},
      {"a bad key script",
       [](affinity::RecordDocument&, affinity::ReportOptions& o, Given& dir) {
         o.console = &dir.keys.emplace("PGDOWN");
       },
       "--keys: token 1 \"PGDOWN\": unknown key"},
      {"a screen log that cannot be opened",
       [](affinity::RecordDocument&, affinity::ReportOptions& o, Given& dir) {
         // Wraps the window that options_for had set; the right side is evaluated with the old
         // console before the pointer is replaced by the log.
         o.console = &dir.log.emplace(*o.console, dir / "no folder" / "screen.log");
       },
       ""},
  };
  for (const Case& c : kCases) {
    Given dir;
    affinity::RecordDocument document = affinity::RecordDocument::read_file(sample_record());
    CallerWindow window;
    affinity::ReportOptions options = options_for(window);
    // Outside the try block: building a printer, script or log with bad input must not throw here.
    // The error is expected from run_report, which has to find it before the first screen.
    c.change(document, options, dir);
    try {
      affinity::run_report(document, options);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const affinity::InputError& e) {
      const std::string message = e.what();
      // rfind with position 0 can match only at the start, so this is a prefix test. An empty
      // prefix matches every message, which is why the folder is looked for below.
      EXPECT_EQ(0u, message.rfind(c.message_start, 0)) << c.name << ": " << message;
      if (std::string(c.message_start).empty()) {
        EXPECT_NE(std::string::npos, message.find(dir.path().string())) << c.name << ": " << message;
      }
      EXPECT_EQ(std::string::npos, message.find('\n')) << c.name;
    }
    // No wait was reached and the record is not marked returned, so the error came before the
    // report asked for a key.
    EXPECT_TRUE(window.waited_on.empty()) << c.name << ": the report started";
    EXPECT_EQ(0, document.record().returned) << c.name;
  }
}

TEST(ReportApi, ASpentKeyScriptIsReportedAndTheRecordNotFinished) {
  affinity::RecordDocument document = affinity::RecordDocument::read_file(sample_record());
  affinity::ReportOptions options;
  options.textbase_dir = sample_textbase();
  options.today = kToday;
  // One key for a report that waits more than once: PGDN answers the first wait and the next one
  // finds the script spent.
  affinity::KeyScriptConsole keys("PGDN");
  options.console = &keys;
  EXPECT_THROW(affinity::run_report(document, options), affinity::KeyScriptExhausted);
  EXPECT_EQ(0, document.record().returned);
}

// A caller with its own console keeps its own signal handlers unless it asks
// the run to end at the end signals; either way its handlers are there after.
TEST(ReportApi, TheEndSignalsAreTheCallersChoice) {
  struct SignalWindow : CallerWindow {
    int wait_key(const affinity::ScreenModel& model) override {
      // waited_on is still empty at the first wait only, so one signal is sent for each run. raise
      // returns after the handler has run, so the signal has been handled before the key is given
      // back.
      if (waited_on.empty()) std::raise(SIGTERM);
      return CallerWindow::wait_key(model);
    }
  };
  // The word struct is needed because a function has the same name; the braces clear the flags and
  // the other members.
  struct sigaction callers {};
  callers.sa_handler = [](int) { terms_seen() = terms_seen() + 1; };
  sigemptyset(&callers.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(0, sigaction(SIGTERM, &callers, &before));
  // The order matters: the interrupted run comes first, so the second case also shows that its
  // signal does not carry over.
  const struct Case {
    affinity::EndSignals end_signals;
    int terms_seen_by_the_caller;
    bool interrupted;
  } kCases[] = {
      {affinity::EndSignals::kAlways, 0, true},
      {affinity::EndSignals::kOnOwnTerminal, 1, false},  // the signal noted by the run before is not this one's
  };
  for (const Case& c : kCases) {
    // The counter outlives each run, so it starts again from zero for every case.
    terms_seen() = 0;
    affinity::RecordDocument document = affinity::RecordDocument::read_file(sample_record());
    SignalWindow window;
    // Both keys are needed by the case that is not interrupted: the run goes on after the signal,
    // turns the page and ends at the second wait.
    window.keys = {affinity::key::kPgDn, affinity::key::kEnd};
    affinity::ReportOptions options = options_for(window);
    options.end_signals = c.end_signals;
    bool interrupted = false;
    try {
      affinity::run_report(document, options);
    } catch (const affinity::Interrupted& e) {
      interrupted = e.signal_number() == SIGTERM;
    }
    EXPECT_EQ(c.interrupted, interrupted) << static_cast<int>(c.end_signals);
    EXPECT_EQ(c.terms_seen_by_the_caller, terms_seen()) << static_cast<int>(c.end_signals);
    struct sigaction after {};
    // A null new action changes nothing and only reads the handler now installed.
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(callers.sa_handler, after.sa_handler) << "the caller's handler is back";
  }
  // Puts back the handling that was there before the test, so later tests in this process do not
  // run with the counting handler.
  sigaction(SIGTERM, &before, nullptr);
}

// The profile as values, and the document `affinity profile` prints is made of them.
TEST(ProfileApi, TheValuesAreTheDocumentsMembers) {
  const affinity::RecordDocument document = affinity::RecordDocument::read_file(sample_record());
  const affinity::Profile profile = affinity::compute_profile(document.record(), kToday);
  const Json json = Json::parse(affinity::profile_json(profile));
  const auto printed = testing_support::run_affinity({"profile", sample_record().string(), "--today", kToday});
  ASSERT_EQ(0, printed.status) << printed.err;
  // Compares parsed values, so spacing and line breaks in the printed document do not matter.
  EXPECT_EQ(json, Json::parse(printed.out));

  std::vector<std::string> chapters;
  for (const affinity::ChapterLetters& c : profile.chapter_letters) {
    chapters.push_back(c.chapter);
    // Looks the chapter up by name, so this line does not check the order; the list built beside
    // it does that.
    EXPECT_EQ(Json::array({c.letters[0], c.letters[1]}), json.at("chapter_letters").at(c.chapter)) << c.chapter;
  }
  // The extra parentheses keep the commas inside the braces from being taken as separators of
  // macro arguments.
  EXPECT_EQ((std::vector<std::string>{"2P2", "2P1", "2P4", "2P6", "3P2", "3P3", "6P1"}), chapters);
  for (int p = 0; p < affinity::kPersons; ++p) {
    const affinity::PersonProfile& person = profile.persons[p];
    const Json& member = json.at("persons").at(p);
    const std::string birth = document.record().birth_dates[p];
    // The year starts at index 6 of a date like MM-DD-YYYY: a birth year of 1950 gives 2026 - 1950
    // = 76, whatever the month and day.
    EXPECT_EQ(2026 - std::stoi(birth.substr(6)), person.age) << p;
    EXPECT_EQ(member.at("text_name"), person.text_name) << p;
    for (int v = 0; v < affinity::kProfileVariants; ++v) {
      // Digits run from 1 to 9 and are stored from 0, hence d - 1 on both sides.
      for (int d = 1; d <= 9; ++d) {
        EXPECT_EQ(member.at("repeat_mark").at(v).at(d - 1), person.repeat_mark[v][d - 1]) << p << v << d;
        EXPECT_EQ(member.at("karmic_mark").at(v).at(d - 1), person.karmic_mark[v][d - 1]) << p << v << d;
      }
      // The profile holds a single character and the JSON a string, so the character is made a
      // string of length one first.
      EXPECT_EQ(member.at("indicator_level").at(v).at(12), std::string(1, person.indicator_level[v][12])) << p << v;
    }
    EXPECT_EQ(member.at("master_marker").at(1).at(3), person.master_marker[1][3]) << p;
  }
  EXPECT_THROW(affinity::compute_profile(document.record(), "2026-06-15"), affinity::InputError);
}

// The persons' text names without the profile are the profile's own.
TEST(ProfileApi, TextNamesAloneAreTheProfilesOwn) {
  // Pairs at the edges: blanks in front, two equal names, a hyphen and an apostrophe, 2 and 13
  // letters, both empty, lower case, a digit with a full stop, and a byte above 127. The hex
  // escape ends before "M", which is not a hex digit.
  const std::array<std::string, affinity::kPersons> kNames[] = {
      {"MARGARET", "BEN"}, {"  MARY", "MARY"}, {"MARY-ANN", "O'NEIL"}, {"JO", "ABCDEFGHIJKLM"},
      {"", ""},            {"john", "1. ANN "}, {"\x90MILE", "JOS\x90"},
  };
  // Copies the record out of the temporary document, which is gone at the end of this statement.
  affinity::HandOffRecord record = affinity::RecordDocument::read_file(sample_record()).record();
  for (const auto& names : kNames) {
    // Only the names change from pair to pair; the rest of the sample record stays, so a
    // difference can come only from them.
    record.report_names = names;
    const affinity::Profile profile = affinity::compute_profile(record, kToday);
    const std::array<std::string, affinity::kPersons> text_names = affinity::person_text_names(record);
    EXPECT_EQ(profile.persons[0].text_name, text_names[0]) << names[0] << ", " << names[1];
    EXPECT_EQ(profile.persons[1].text_name, text_names[1]) << names[0] << ", " << names[1];
  }
}

// A caller that only shows the message catches affinity::Error.
TEST(ReportApi, EveryDocumentedExceptionIsAnError) {
  // Four throw the types directly; the last goes through parse with broken JSON, to cover an error
  // the module raises itself.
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
  // These constants are compiled into the test while version() is answered by the library, so a
  // library built from other headers would show here.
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
  // Set in the record but not brought by a document, so dictionary_in_document stays false and the
  // words are missing from the expected JSON.
  record.word_dictionary = {"THE"};
  const affinity::RecordDocument document(record);
  EXPECT_FALSE(document.dictionary_in_document());
  const Json written = Json::parse(document.to_json());
  // Members left at their defaults are not written, but a table with one filled cell is written
  // whole, with "" in the cells left empty.
  const Json want = Json::parse(R"({"person_names": [["", ""], ["ANN BELL", ""]], "output_device": "F"})");
  EXPECT_EQ(want, written);
}

TEST(RecordDocument, ACopyIsItsOwnAndTheFileComesBackAsWritten) {
  TempDir dir;
  // caller_notes is a member of the caller's own; it has to survive the copy, the change and the
  // trip through the file.
  const std::string text = R"({"output_device": "S", "caller_notes": [1, 2], "heading_colour": 30})";
  affinity::RecordDocument original = affinity::RecordDocument::parse(text, "record.json");
  affinity::RecordDocument copy = original;
  // Changing the copy must not reach the original, so each is written and read back with its own
  // colour.
  copy.record().heading_colour = 31;
  EXPECT_EQ(30, Json::parse(original.to_json()).at("heading_colour"));
  EXPECT_EQ(31, Json::parse(copy.to_json()).at("heading_colour"));

  copy.write_file(dir / "record.json");
  const affinity::RecordDocument again = affinity::RecordDocument::read_file(dir / "record.json");
  EXPECT_EQ(copy.to_json(), again.to_json());
  EXPECT_EQ(Json::array({1, 2}), Json::parse(again.to_json()).at("caller_notes"));
}

TEST(RecordDocument, ATableAddedToACommaFirstFileReadsBackAndIsWritten) {
  TempDir dir;
  const std::string path = (dir / "record.json").string();
  testing_support::write_file(path, "{ \"output_device\": \"S\"\n, \"report_names\": [\"ALICE\", \"OMAR\"]\n}\n");
  affinity::RecordDocument document = affinity::RecordDocument::read_file_for_report(path);
  // The file has no such table, so writing the document has to add a member that was not in its
  // text.
  document.record().number_table[0][0][0] = {"12", "3", "", "7"};
  CallerWindow window;
  window.keys = {affinity::key::kEnd};
  affinity::run_report(document, options_for(window));

  const std::string back = document.to_json();
  const affinity::RecordDocument again = affinity::RecordDocument::parse(back, "back.json");
  EXPECT_EQ(document.record().number_table, again.record().number_table) << back;
  // The original text must come back byte for byte up to its last member, and the new member must
  // follow in the same comma-first layout.
  EXPECT_TRUE(back.starts_with("{ \"output_device\": \"S\"\n, \"report_names\": [\"ALICE\", \"OMAR\"]\n, ")) << back;
  document.write_file(path);
  // write_file puts out exactly the text of to_json, with nothing added at the end.
  EXPECT_EQ(back, read_file(path));
}

TEST(RecordDocument, BadInputNamesTheLabelAndTheMember) {
  try {
    // The first member is good and the second is not, so the message must name the one at fault.
    // The label stands where a file name would.
    affinity::RecordDocument::parse(R"({"output_device": "S", "heading_colour": "x"})", "mine.json");
    ADD_FAILURE() << "no error";
  } catch (const affinity::InputError& e) {
    EXPECT_STREQ("mine.json: heading_colour: expected an integer", e.what());
  }
}

}  // namespace

}  // namespace affinity
