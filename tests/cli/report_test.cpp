// The report as a user runs it: `affinity report` on the sample record,
// headless (key scripts, screen log) and printed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "support/program.h"

namespace affinity {

namespace {

using testing_support::read_file;
using testing_support::run_affinity;
using testing_support::sample_record_with;
using testing_support::TempDir;
using testing_support::write_file;
using Json = nlohmann::ordered_json;

using testing_support::kToday;

// The screens of a screen log, each as its 25 rows.
struct Snapshot {
  std::string header;
  std::vector<std::string> rows;
};

// Splits the log at its "=== " lines: each one opens a snapshot, and the lines after it become
// that snapshot's rows, blank ones included. A log of "=== screen 1 ===", "A", "B" gives one
// snapshot with two rows. Lines ahead of the first header are dropped.
std::vector<Snapshot> read_screen_log(const std::string& path) {
  std::vector<Snapshot> snapshots;
  std::string text = read_file(path);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    // A last line without a line feed still counts; pos then moves past the end and stops the
    // loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.rfind("=== ", 0) == 0) {
      snapshots.push_back({line, {}});
    } else if (!snapshots.empty()) {
      snapshots.back().rows.push_back(line);
    }
  }
  return snapshots;
}

// The text of a row from column `column` (both from 1), counted in
// characters: the rows are UTF-8 and the frame's characters take 3 bytes.
std::string at(const Snapshot& s, int row, int column, std::size_t length) {
  // at() throws for a row the snapshot lacks, which fails the test instead of reading past the
  // rows.
  const std::string& text = s.rows.at(static_cast<std::size_t>(row - 1));
  std::string out;
  std::size_t pos = 0;
  // c counts characters while pos counts bytes. For column 20 and length 39, characters 1 to 19
  // are stepped over and 20 to 58 are kept; a shorter row gives what it has, down to an empty
  // string.
  for (int c = 1; pos < text.size() && c < column + static_cast<int>(length); ++c) {
    const std::size_t start = pos;
    // next_utf8 moves pos past one character, which is what brings the loop to its end; the bytes
    // from start to pos are that character.
    base::next_utf8(text, pos);
    if (c >= column) out += text.substr(start, pos - start);
  }
  return out;
}

bool shows(const Snapshot& s, const std::string& text) {
  for (const auto& row : s.rows)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

struct ScreenRun {
  testing_support::ProgramResult result;
  std::vector<Snapshot> screens;
  Json record;
};

// Runs the report on the sample record with `changes` applied. No --out is given, so the program
// hands the record back into the file it came from; parsing that file after the run shows what was
// handed back or, when the run fails, that nothing was.
ScreenRun run_screen(const TempDir& dir, const std::string& keys, const Json& changes = Json::object()) {
  const std::string record = sample_record_with(dir, changes);
  const std::string log = (dir / "screen.log").string();
  ScreenRun run;
  run.result = run_affinity({"report", record, "--keys", keys, "--screen-log", log, "--today", kToday});
  run.screens = read_screen_log(log);
  run.record = Json::parse(read_file(record));
  return run;
}

TEST(ReportScreen, EndAtTheBannerPromptEndsTheRunBeforeTheIntroduction) {
  TempDir dir;
  const ScreenRun run = run_screen(dir, "END");
  ASSERT_EQ(0, run.result.status) << run.result.err;
  ASSERT_EQ(2u, run.screens.size());
  const Snapshot& banner = run.screens[0];
  EXPECT_EQ("=== screen 1 ===", banner.header);
  EXPECT_EQ(" Press END to exit or PGDN for more... ", at(banner, 24, 20, 39));
  EXPECT_TRUE(shows(banner, "A F F I N I T Y"));
  EXPECT_EQ("=== final ===", run.screens[1].header);
  EXPECT_EQ(1, run.record.at("abandoned"));
  EXPECT_EQ(1, run.record.at("returned"));
  for (const auto& s : run.screens) EXPECT_FALSE(shows(s, "INTRODUCTION"));
}

TEST(ReportScreen, PgUpShowsTheEarlierPageAndPgDnComesBack) {
  TempDir dir;
  const ScreenRun run = run_screen(dir, "PGDN PGDN PGUP PGDN PGDN END");
  ASSERT_EQ(0, run.result.status) << run.result.err;
  // The indices below reach 5, so six screens are needed; the final one comes after them and is
  // not relied on.
  ASSERT_GE(run.screens.size(), 6u);
  // screens: 1 banner, 2 page 2, 3 page 3, 4 page 2 again, 5 page 3 again, 6 page 4
  EXPECT_EQ(run.screens[1].rows, run.screens[3].rows);
  EXPECT_EQ(run.screens[2].rows, run.screens[4].rows);
  EXPECT_NE(run.screens[2].rows, run.screens[5].rows);
  EXPECT_EQ(" Press END to exit, PGUP for previous screen or PGDN for more... ", at(run.screens[2], 24, 8, 65));
}

// Two runs: the first sends more PGDN than the report has pages, to find where the closing prompt
// first appears; the second goes exactly there and tries the keys.
TEST(ReportScreen, TheClosingPromptOnlyRingsForEnterAndEndLeavesWithAbandonedZero) {
  TempDir dir;
  std::string keys;
  for (int i = 0; i < 60; ++i) keys += "PGDN ";
  const ScreenRun all = run_screen(dir, keys);
  // The script runs out at the closing prompt, where PgDn only rings: exit
  // status 3, record untouched.
  ASSERT_EQ(3, all.result.status) << all.result.err;
  EXPECT_EQ(0, all.record.at("returned"));
  const std::string kClosing = " Press END to exit or PGUP for previous screen ";
  std::size_t first_closing = 0;
  // Bounded by the number of screens, so a report that does not reach the prompt ends at the
  // assertion below rather than past the vector's end.
  while (first_closing < all.screens.size() && at(all.screens[first_closing], 24, 17, 47) != kClosing)
    ++first_closing;
  ASSERT_LT(first_closing, all.screens.size());
  EXPECT_TRUE(shows(all.screens[first_closing], "CURRENT NAME: "));
  EXPECT_EQ("=== final ===", all.screens.back().header);

  TempDir dir2;
  std::string to_end;
  // The screen at index i is the one shown after i PGDN, index 0 being the banner, so
  // first_closing of them end on the closing prompt.
  for (std::size_t i = 0; i < first_closing; ++i) to_end += "PGDN ";
  const ScreenRun done = run_screen(dir2, to_end + "ENTER PGDN END");
  ASSERT_EQ(0, done.result.status) << done.result.err;
  // After the prompt's own screen come one for ENTER, one for PGDN and the final one. With the
  // prompt at index 10, the last screens are 10 to 13, 14 in all.
  ASSERT_EQ(first_closing + 4, done.screens.size());
  EXPECT_EQ(done.screens[first_closing].rows, done.screens[first_closing + 2].rows);
  EXPECT_EQ(0, done.record.at("abandoned"));
  EXPECT_EQ(1, done.record.at("returned"));
}

TEST(ReportScreen, AnAbandonedReportHandsBackTheStartUpChanges) {
  TempDir dir;
  Json names = Json::parse(read_file(testing_support::sample_record()))["person_names"];
  // Two leading blanks give the start-up something to strip; the name is expected back without
  // them even though END abandons the report.
  names[0][1] = "  " + names[0][1].get<std::string>();
  // Abandoned on the page of the third chapter.
  const ScreenRun run = run_screen(dir, "PGDN PGDN PGDN PGDN END",
                                   Json{{"person_names", names}, {"main_number", {"11", "22"}}});
  ASSERT_EQ(0, run.result.status) << run.result.err;
  EXPECT_EQ(1, run.record.at("abandoned"));
  EXPECT_EQ("MARGARET ANNE PEARCE", run.record.at("person_names").at(0).at(1));
  // What follows the slash equals the digit sum: 1+1 gives "11/2" and 2+2 gives "22/4".
  EXPECT_EQ(Json({"11/2", "22/4"}), run.record.at("main_number"));
  for (int p = 0; p < 2; ++p) {
    for (int v = 0; v < 2; ++v) {
      // Entry 5 holds four strings in each of the 2 by 2 tables, and the check asks only that at
      // least one of the four is not empty.
      const Json& family = run.record.at("number_table").at(p).at(v).at(5);
      EXPECT_NE(Json({"", "", "", ""}), family) << p << v;  // the family markers are written
    }
  }
}

TEST(ReportScreen, TheCallersNumbersComeBackAsTheFileWroteThem) {
  TempDir dir;
  // Values that parsing and printing again would alter: an integer beyond 64 bits, a negative
  // zero, an exponent form and more digits than a double holds. The test therefore compares text,
  // not parsed numbers.
  const std::string numbers = "[123456789012345678901234567890, -0, 1E2, 3.14159265358979323846]";
  std::string text = read_file(testing_support::sample_record());
  ASSERT_EQ('{', text.at(0));
  // Position 1 is just after the opening brace, so the member comes first and starts_with can
  // check it together with its spacing.
  text.insert(1, "\"caller_numbers\": " + numbers + ",");
  const auto record = dir / "record.json";
  write_file(record, text);
  const auto result = testing_support::run_affinity_report(record.string(), "END");
  ASSERT_EQ(0, result.status) << result.err;
  const std::string back = read_file(record);
  EXPECT_EQ(1, Json::parse(back).at("returned"));
  EXPECT_TRUE(back.starts_with("{\"caller_numbers\": " + numbers + ",")) << back.substr(0, 200);
}

TEST(ReportScreen, DeviceFShowsTheStopMessageAndPromptsWithEnter) {
  TempDir dir;
  const ScreenRun run = run_screen(dir, "ENTER END", Json{{"output_device", "F"}, {"caller_state", "S"}});
  ASSERT_EQ(0, run.result.status) << run.result.err;
  const Snapshot& first = run.screens.at(0);
  EXPECT_EQ(" Press END to exit or ENTER for more... ", at(first, 24, 20, 40));
  EXPECT_EQ("S", run.record.at("caller_state"));
  EXPECT_EQ(1, run.record.at("abandoned"));
}

struct PrintedRun {
  testing_support::ProgramResult result;
  std::string printed;
  Json record;
};

// Prints the report into printer.out in `dir`, then reads back that file and the record, which is
// updated in place. The default `keys` is an empty script: a printed run gets to its end without a
// key. A second call with the same `dir` writes to the same printer file, so the first printout
// survives only in the returned struct.
PrintedRun run_printed(const TempDir& dir, const std::string& record_path, const std::string& keys = "") {
  const std::string printer = (dir / "printer.out").string();
  PrintedRun run;
  // The fixed --today keeps the printout independent of the day the tests run; the golden
  // comparison rests on it.
  run.result = run_affinity({"report", record_path, "--printer", printer, "--keys", keys, "--today", kToday});
  run.printed = read_file(printer);
  run.record = Json::parse(read_file(record_path));
  return run;
}

// The two code strings go to the printer before and after the report, so they are part of the
// printed bytes compared below. The end codes begin with a form feed of their own, which is why an
// abandoned report ends with two form feeds ahead of ESC @.
const Json kPrinted = {{"output_device", "P"},
                       {"caller_state", "S"},
                       {"printer_start_codes", "\u001b@\u001bl\u0005"},
                       {"printer_end_codes", "\u000c\u001b@"}};

TEST(ReportPrinted, MatchesTheGoldenReportAndHandsBackTheRecord) {
  TempDir dir;
  const PrintedRun run = run_printed(dir, sample_record_with(dir, kPrinted));
  ASSERT_EQ(0, run.result.status) << run.result.err;
  const std::string golden = read_file(std::string(AFFINITY_SOURCE_DIR) + "/tests/cli/golden/sample_printed.prn");
  EXPECT_EQ(golden, run.printed) << "regenerate with: affinity report <record> --printer FILE --keys '' --today "
                                 << kToday;
  EXPECT_EQ("SM", run.record.at("caller_state"));
  EXPECT_EQ(1, run.record.at("returned"));
  EXPECT_EQ(0, run.record.at("abandoned"));
}

TEST(ReportPrinted, RunningTwiceOnTheHandedBackRecordGivesTheSameReport) {
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  const PrintedRun first = run_printed(dir, record);
  ASSERT_EQ(0, first.result.status) << first.result.err;
  // Saved now because the second run writes to the same file. That run starts from the
  // caller_state "SM", not "S", and has to leave every byte as it finds it.
  const std::string handed_back = read_file(record);
  const PrintedRun second = run_printed(dir, record);
  ASSERT_EQ(0, second.result.status) << second.result.err;
  EXPECT_EQ(first.printed, second.printed);
  EXPECT_EQ(handed_back, read_file(record));
}

TEST(ReportPrinted, EscThenEndFinishesTheSheetAndAbandons) {
  TempDir dir;
  const PrintedRun run = run_printed(dir, sample_record_with(dir, kPrinted), "ESC@10 END");
  ASSERT_EQ(0, run.result.status) << run.result.err;
  EXPECT_EQ(1, run.record.at("abandoned"));
  EXPECT_EQ("SM", run.record.at("caller_state"));
  // The sheet in the printer is finished: footer, form feed, then the end codes.
  EXPECT_NE(std::string::npos, run.printed.find("- 1 -\r\n\f\f\x1b@"));
}

TEST(ReportPrinted, PrinterDashIsStandardOutput) {
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  const auto r = run_affinity({"report", record, "--printer", "-", "--keys", "", "--today", kToday});
  ASSERT_EQ(0, r.status) << r.err;
  // run_printed does not fit here, as it reads a printer file. Standard output has to equal the
  // golden file exactly, so no other text may be mixed into it.
  EXPECT_EQ(read_file(std::string(AFFINITY_SOURCE_DIR) + "/tests/cli/golden/sample_printed.prn"), r.out);
  EXPECT_EQ("SM", Json::parse(read_file(record)).at("caller_state"));
}

// Targets that cannot be used are refused before anything is shown, with the
// record untouched, and a printer file keeps what it held when the run is
// refused for any reason.
// --printer with a record that shows the report on the screen: the run goes
// on as the record says, with one line that nothing is printed.
TEST(ReportPrinted, APrinterForARecordThatDoesNotPrintIsOneWarning) {
  for (const char* device : {"S", "F"}) {
    // A new folder for each device, so that neither run can affect the other's check that the
    // target does not exist.
    TempDir dir;
    const std::string path = sample_record_with(dir, {{"output_device", device}});
    const std::string target = (dir / "x.pdf").string();
    const auto r = run_affinity({"report", path, "--printer", target, "--keys", "END", "--today", kToday});
    EXPECT_EQ(0, r.status) << device << ": " << r.err;
    EXPECT_EQ("affinity: warning: --printer " + target + ": " + path + "'s output_device is \"" + device +
                  "\", not \"P\": nothing is printed\n",
              r.err);
    EXPECT_FALSE(std::filesystem::exists(target)) << device;
  }
}

TEST(ReportErrors, UnusableTargetsAreRefusedBeforeTheReport) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  const std::string printer = (dir / "printer.out").string();
  const std::string folder = (dir / "folder").string();
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* error;
  };
  // Two cases name a good printer file beside a bad target, which shows that the file is not
  // emptied before the other target has been checked.
  const Case kCases[] = {
      {"--out a folder", {"--out", folder, "--printer", printer}, "folder: cannot be written: it is a folder"},
      {"--printer a folder", {"--printer", folder}, "folder: cannot be written: it is a folder"},
      {"--printer in no folder", {"--printer", (dir / "none/p.out").string()}, "cannot be written: no folder"},
      {"a screen log in no folder", {"--printer", printer, "--screen-log", (dir / "none/s.log").string()},
       "none/s.log"},
      {"both on standard output", {"--printer", "-", "--out", "-"},
       "--out - and --printer - cannot both write to standard output"},
  };
  const std::string record = sample_record_with(dir, kPrinted);
  const std::string before = read_file(record);
  for (const Case& c : kCases) {
    // Written anew each time, so every case starts from known content and a lost printout shows up
    // under the case that caused it.
    write_file(printer, "the last printout");
    std::vector<std::string> args = {"report", record, "--keys", "", "--today", kToday};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto r = run_affinity(args);
    EXPECT_EQ(2, r.status) << c.name << ": " << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.error)) << c.name << ": " << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << c.name << ": " << r.err;
    EXPECT_EQ("", r.out) << c.name;
    EXPECT_EQ(before, read_file(record)) << c.name;
    EXPECT_EQ("the last printout", read_file(printer)) << c.name;
  }
}

// Only the report needs to know where its output goes.
// Without --textbase the program takes its install's text base (the folder
// above its own, share/affinity/textbase) or, in a build folder, the one built
// beside it; with neither, the message names where its install's would be.
TEST(ReportTextBase, TheProgramFindsItsOwnOrNamesWhereItsInstallsWouldBe) {
  struct Case {
    const char* name;
    const char* program;  // where the program is copied to, in the case's folder
    const char* bases;    // where the sample text base is copied to; empty: none
    int status;
  };
  const Case kCases[] = {
      {"copied alone", "bin/affinity", "", 2},
      {"installed", "bin/affinity", "share/affinity/textbase", 0},
      {"in a build folder", "affinity", "textbase", 0},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    std::filesystem::create_directories((dir / c.program).parent_path());
    // The lookup starts from the program's own folder, so a copy in a temporary folder decides
    // what it can find. copy_file carries the permissions along, so the copy can be run.
    std::filesystem::copy_file(AFFINITY_EXE, dir / c.program);
    if (*c.bases) {
      std::filesystem::create_directories(dir / c.bases);
      // Without the recursive option this copies the files directly inside the text base folder
      // and leaves out subfolders.
      std::filesystem::copy(testing_support::sample_textbase(), dir / c.bases);
    }
    const std::string record = sample_record_with(dir, Json::object());
    const auto r = testing_support::run_program((dir / c.program).string(),
                                                {"report", record, "--keys", "END", "--today", kToday});
    EXPECT_EQ(c.status, r.status) << c.name << ": " << r.err;
    if (c.status == 2) {
      EXPECT_EQ("affinity: no text base: " + (dir / "share/affinity/textbase").string() +
                    " is not there (the install's); name one with --textbase DIR\n",
                r.err)
          << c.name;
    }
  }
}

TEST(ReportErrors, OnlyTheReportAsksForTheOutputDevice) {
  TempDir dir;
  Json record = Json::parse(read_file(testing_support::sample_record()));
  // Erased rather than set to "", to show that the report treats a missing member like an empty
  // one while profile does without it.
  record.erase("output_device");
  const std::string path = (dir / "record.json").string();
  write_file(path, record.dump(2));

  const auto profile = run_affinity({"profile", path, "--today", kToday});
  EXPECT_EQ(0, profile.status) << profile.err;
  EXPECT_NE(std::string::npos, profile.out.find("\"pair_heading\"")) << profile.out;

  const auto report = testing_support::run_affinity_report(path, "END");
  EXPECT_EQ(2, report.status);
  // Left out, it takes its empty value, which the report refuses, saying what to put.
  EXPECT_EQ("affinity: " + path + ": output_device: missing or empty; put \"S\" to show the report on the screen, \"P\" to print it (--printer names where), or \"F\" for the status line only\n", report.err);
  EXPECT_EQ(record.dump(2), read_file(path));
}

TEST(ReportErrors, BadInputIsOneLineAndLeavesTheRecordUntouched) {
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  const std::string before = read_file(record);

  // No --printer for a printed report.
  auto r = testing_support::run_affinity_report(record, "");
  EXPECT_EQ(2, r.status);
  EXPECT_NE(std::string::npos, r.err.find("--printer")) << r.err;

  // A text base folder with a file missing.
  TempDir bases;
  // A copy, because removing a file from the shared sample text base would break the other tests
  // that use it.
  for (const auto& entry : std::filesystem::directory_iterator(testing_support::sample_textbase()))
    std::filesystem::copy(entry.path(), bases.path() / entry.path().filename());
  std::filesystem::remove(bases / "2P6.NTX");
  r = run_affinity({"report", record, "--textbase", bases.path().string(), "--printer",
                    (dir / "p.out").string(), "--keys", "", "--today", kToday});
  EXPECT_EQ(2, r.status);
  EXPECT_NE(std::string::npos, r.err.find("2P6")) << r.err;
  EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;

  // A hand-back target whose folder does not exist is found before the report runs.
  r = run_affinity({"report", record, "--out", (dir / "no-such-folder/back.json").string(), "--printer",
                    (dir / "p.out").string(), "--keys", "", "--today", kToday});
  EXPECT_EQ(2, r.status);
  EXPECT_NE(std::string::npos, r.err.find("no-such-folder")) << r.err;
  // Covers both runs that named p.out: neither got as far as creating it.
  EXPECT_FALSE(std::filesystem::exists(dir / "p.out"));

  // A misplaced KEY@N token: a blocking read meets it.
  const std::string screen = sample_record_with(dir, Json::object(), "screen.json");
  // This case needs a record shown on the screen: the token is out of place at a prompt that waits
  // for a key, while the printed run above takes ESC@10.
  const std::string screen_before = read_file(screen);
  r = testing_support::run_affinity_report(screen, "ESC@1");
  EXPECT_EQ(2, r.status) << r.err;
  EXPECT_EQ(screen_before, read_file(screen));
  // Checked last so that it covers all three refused runs that were given this record.
  EXPECT_EQ(before, read_file(record));
}

}  // namespace

}  // namespace affinity
