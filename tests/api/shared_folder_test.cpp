// Reports on a text base folder loaded once (TextBaseFolder), as a service
// runs them: the public headers only.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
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
using testing_support::words_of;
using testing_support::write_file;
using Json = nlohmann::ordered_json;

using testing_support::kToday;

std::string files_read_text(const std::vector<FileRead>& files) {
  std::string text;
  for (const FileRead& file : files) {
    text += file.path.string() + " " + std::to_string(file.device) + ":" + std::to_string(file.inode) + "\n";
  }
  return text;
}

// What a report gave: its screen log, printout, record handed back and the
// files it names as read, or the InputError it threw.
struct Outcome {
  std::string screen;
  std::string printed;
  std::string record;
  std::string files_read;
  std::string error;
};

struct Sink : PrinterSink {
  std::string bytes;
  void write(std::string_view more) override { bytes.append(more); }
};

// The report of `record_path` (on the screen, or printed), reading `dir` or
// taking `folder` when given (`dir` is set all the same, and not read then).
Outcome report_of(const std::filesystem::path& record_path, bool printed, const std::filesystem::path& dir,
                  const std::shared_ptr<const TextBaseFolder>& folder, const std::filesystem::path& screen_log) {
  RecordDocument document = RecordDocument::read_file(record_path);
  document.record().output_device = printed ? "P" : "S";
  KeyScriptConsole keys(printed ? "" : "PGDN PGDN PGDN END");
  ScreenLogConsole console(keys, screen_log);
  Sink sink;
  RawPrinter printer(sink);
  ReportOptions options;
  options.textbase_dir = dir;
  options.textbase = folder;
  options.today = kToday;
  options.console = &console;
  options.printer = &printer;
  Outcome out;
  try {
    Report report(document, options);
    out.files_read = files_read_text(report.files_read());
    report.run();
  } catch (const InputError& e) {
    out.error = e.what();
    return out;
  }
  out.screen = read_file(screen_log);
  out.printed = sink.bytes;
  out.record = document.to_json();
  return out;
}

// A report on a loaded folder gives, byte for byte, what the same report
// reading the folder gives: on the screen, printed, with the record's own
// dictionary, and the fault of a record's dictionary that is too short. Once
// loaded, the folder is not read again: it is removed before the reports run.
TEST(SharedTextBaseFolder, AReportOnItGivesWhatAReportReadingTheFolderGives) {
  TempDir dir;
  const std::filesystem::path textbase = dir / "textbase";
  std::filesystem::copy(sample_textbase(), textbase);
  struct Case {
    const char* name;
    std::string record;
    bool printed;
  };
  const Case kCases[] = {
      {"printed", sample_record().string(), true},
      {"on the screen", sample_record().string(), false},
      {"with its own dictionary",
       testing_support::sample_record_with(dir, Json{{"word_dictionary", words_of(textbase / "WORDS.TXT")}},
                                           "own.json"),
       true},
      {"with its own dictionary, too short",
       testing_support::sample_record_with(dir, Json{{"word_dictionary", Json::array({"a", "b", "c"})}},
                                           "short.json"),
       true},
  };
  std::vector<Outcome> reading;
  for (const Case& c : kCases) {
    reading.push_back(report_of(c.record, c.printed, textbase, nullptr, dir / "reading.log"));
  }

  const std::shared_ptr<const TextBaseFolder> folder = TextBaseFolder::load(textbase);
  EXPECT_EQ(textbase, folder->dir());
  EXPECT_EQ(reading[0].files_read, files_read_text(folder->files_read()));
  std::filesystem::remove_all(textbase);

  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    const Outcome want = reading[i];
    const Outcome got = report_of(c.record, c.printed, textbase, folder, dir / "shared.log");
    EXPECT_EQ(want.error, got.error) << c.name;
    EXPECT_EQ(want.screen, got.screen) << c.name;
    EXPECT_EQ(want.printed, got.printed) << c.name;
    EXPECT_EQ(want.record, got.record) << c.name;
    EXPECT_EQ(want.files_read, got.files_read) << c.name;
  }
  // The cases are what they say.
  EXPECT_GT(reading[0].printed.size(), 5000u);
  EXPECT_GT(reading[1].screen.size(), 1000u);
  EXPECT_EQ(reading[0].printed, reading[2].printed);
  EXPECT_EQ(std::string::npos, reading[2].files_read.find("WORDS.TXT")) << "the record's dictionary is the one taken";
  EXPECT_NE(std::string::npos, reading[3].error.find(": word_dictionary: 3 entries, fewer than the text base"))
      << reading[3].error;
}

// Indexes without the dictionary's mark (as older builds wrote them) take a
// record's own dictionary as it is: a shared folder decodes with that one,
// not with its WORDS.TXT, and a dictionary that is too short for the codes is
// the fault a report reading the folder gives.
TEST(SharedTextBaseFolder, UnmarkedIndexesDecodeWithTheRecordsOwnDictionary) {
  TempDir dir;
  const std::filesystem::path textbase = dir / "textbase";
  std::filesystem::copy(sample_textbase(), textbase);
  for (const auto& entry : std::filesystem::directory_iterator(textbase)) {
    if (entry.path().extension() != ".INX") continue;
    std::string index = read_file(entry.path());
    index.replace(0, 8, 8, '\0');
    write_file(entry.path(), index);
  }
  Json changed = words_of(textbase / "WORDS.TXT");
  for (auto& word : changed) {
    const std::string text = word.get<std::string>();
    if (text.size() > 3) word = text + "X";  // every longer word reads otherwise
  }
  Json short_of = words_of(textbase / "WORDS.TXT");
  short_of.erase(short_of.end() - 1);
  struct Case {
    const char* name;
    std::string record;
  };
  const Case kCases[] = {
      {"with WORDS.TXT's words", sample_record().string()},
      {"with its own dictionary, changed",
       testing_support::sample_record_with(dir, Json{{"word_dictionary", changed}}, "changed.json")},
      {"with its own dictionary, one entry short",
       testing_support::sample_record_with(dir, Json{{"word_dictionary", short_of}}, "short.json")},
  };
  std::vector<Outcome> reading;
  for (const Case& c : kCases) reading.push_back(report_of(c.record, true, textbase, nullptr, dir / "reading.log"));
  const std::shared_ptr<const TextBaseFolder> folder = TextBaseFolder::load(textbase);
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    const Outcome got = report_of(c.record, true, textbase, folder, dir / "shared.log");
    EXPECT_EQ(reading[i].error, got.error) << c.name;
    EXPECT_EQ(reading[i].printed, got.printed) << c.name;
    EXPECT_EQ(reading[i].record, got.record) << c.name;
  }
  // The cases are what they say.
  ASSERT_EQ("", reading[0].error);
  ASSERT_EQ("", reading[1].error);
  EXPECT_GT(reading[0].printed.size(), 5000u);
  EXPECT_NE(reading[0].printed, reading[1].printed);
  EXPECT_NE(std::string::npos, reading[1].printed.find("X ")) << "the changed words are printed";
  EXPECT_NE(std::string::npos, reading[2].error.find("short.json: word_dictionary: " + std::to_string(short_of.size()) +
                                                     " entries, fewer than the text base"))
      << reading[2].error;
}

// A folder at fault is refused at the load with the message a report reading
// it gives.
TEST(SharedTextBaseFolder, AFaultAtTheLoadIsTheOneAReportGives) {
  struct Case {
    const char* name;
    void (*change)(const std::filesystem::path& textbase);
  };
  const Case kCases[] = {
      {"no WORDS.TXT", [](const std::filesystem::path& t) { std::filesystem::remove(t / "WORDS.TXT"); }},
      {"a base's text file missing", [](const std::filesystem::path& t) { std::filesystem::remove(t / "2P2.NTX"); }},
      {"an index cut short", [](const std::filesystem::path& t) { write_file(t / "3P3.INX", "WF123"); }},
      {"passages coded past WORDS.TXT's entries",
       [](const std::filesystem::path& t) { write_file(t / "WORDS.TXT", "A\nB\n"); }},
      {"a folder that is not there", [](const std::filesystem::path& t) { std::filesystem::remove_all(t); }},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const std::filesystem::path textbase = dir / "textbase";
    std::filesystem::copy(sample_textbase(), textbase);
    c.change(textbase);
    const Outcome reading = report_of(sample_record(), true, textbase, nullptr, dir / "screen.log");
    std::string at_load = "(no error)";
    try {
      TextBaseFolder::load(textbase);
    } catch (const InputError& e) {
      at_load = e.what();
    }
    EXPECT_NE("", reading.error) << c.name;
    EXPECT_NE(std::string::npos, reading.error.find(textbase.string())) << c.name << ": " << reading.error;
    EXPECT_EQ(reading.error, at_load) << c.name;
  }
}

}  // namespace
}  // namespace affinity
