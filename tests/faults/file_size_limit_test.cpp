// Whole-program runs under a file size limit (ulimit -f) that an output
// passes: the write that passes it is a write error like any other. One line
// on standard error with the reason, exit status 1, a raw printout cut where
// the write stopped (nothing of the earlier, longer printout after it), a
// document or record that is replaced left as it was, and no temporary file
// left beside any of them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/program.h"

namespace affinity {

namespace {

using testing_support::folder_content;
using testing_support::ProgramResult;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;
using Json = nlohmann::ordered_json;

using testing_support::kToday;

// The names in a folder.
std::set<std::string> names_in(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& [name, content] : folder_content(dir.path())) names.insert(name);
  return names;
}

TEST(FileSizeLimit, AnOutputThatPassesItIsAWriteErrorAndLeavesNoTemporary) {
  struct Case {
    const char* name;
    Json changes;
    int limit_kb;        // ulimit -f, in blocks of 1024 bytes
    const char* target;  // the output past the limit
    bool earlier;        // the target holds an earlier, longer content before the run
    std::vector<std::string> options;  // the target's name stands for itself in the run's folder
    const char* want_err;              // in the one line on standard error
    bool cut;  // the target then holds the first limit_kb * 1024 bytes the run wrote; else it is left as it was
  };
  const Json printed{{"output_device", "P"}};
  const Case kCases[] = {
      {"the raw printout", printed, 4, "report.prn", true, {"--printer", "report.prn", "--keys", ""},
       "affinity: report.prn: cannot write to the printer: File too large", true},
      {"a PDF file", printed, 4, "report.pdf", true, {"--printer", "report.pdf", "--keys", ""}, "File too large", false},
      {"a web page", printed, 4, "report.html", true, {"--printer", "report.html", "--keys", ""}, "File too large",
       false},
      {"the record handed back to another file", Json::object(), 1, "out.json", true,
       {"--out", "out.json", "--keys", "END"}, "File too large", false},
      {"the record handed back into itself", Json::object(), 1, "record.json", false, {"--keys", "END"},
       "File too large", false},
      {"the screen log", Json::object(), 4, "screen.log", false,
       {"--screen-log", "screen.log", "--keys", "PGDN PGDN PGDN PGDN END"},
       "affinity: screen.log: cannot write the screen log: File too large", true},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const std::string record = testing_support::sample_record_with(dir, c.changes);
    const std::size_t limit = static_cast<std::size_t>(c.limit_kb) * 1024;
    if (c.earlier) write_file(dir / c.target, std::string(3 * limit, '\xB0'));
    const std::string record_before = read_file(record);
    const std::string target_before = c.earlier || c.target == std::string("record.json") ? read_file(dir / c.target) : "";
    std::set<std::string> names_after = names_in(dir);  // and the target, made new or not
    names_after.insert(c.target);

    // The run in its folder, the limit set by the shell that starts it, as a
    // user's `ulimit -f` is.
    std::vector<std::string> args{"-c", "cd \"$1\" && shift && ulimit -f " + std::to_string(c.limit_kb) +
                                            " && exec \"$0\" \"$@\"",
                                  AFFINITY_EXE, dir.path().string(), "report", "record.json", "--today", kToday};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramResult run = testing_support::run_program("bash", args);

    EXPECT_EQ(1, run.status) << c.name << ": " << run.err;
    EXPECT_EQ(1, testing_support::count_lines(run.err)) << c.name << ": " << run.err;
    EXPECT_NE(std::string::npos, run.err.find(c.want_err)) << c.name << ": " << run.err;
    EXPECT_EQ(names_after, names_in(dir)) << c.name << ": a file was left beside the outputs";
    if (std::string(c.target) != "record.json") {
      EXPECT_EQ(record_before, read_file(record)) << c.name;
    }
    const std::string target = read_file(dir / c.target);
    if (c.cut) {
      EXPECT_EQ(limit, target.size()) << c.name;
      EXPECT_EQ(std::string::npos, target.find('\xB0')) << c.name << ": the earlier content shows";
    } else {
      EXPECT_EQ(target_before, target) << c.name;
    }
  }
}

TEST(FileSizeLimit, TheTextBaseBuildSaysSoAndLeavesNoTemporary) {
  TempDir dir;
  const std::vector<std::string> args{"-c", "ulimit -f 4 && exec \"$0\" \"$@\"", AFFINITY_EXE, "textbase", "build",
                                      AFFINITY_SOURCE_DIR "/samples/textbase", dir.path().string()};
  const ProgramResult run = testing_support::run_program("bash", args);
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_EQ(1, testing_support::count_lines(run.err)) << run.err;
  EXPECT_NE(std::string::npos, run.err.find(": File too large")) << run.err;
  for (const std::string& name : names_in(dir)) EXPECT_NE('.', name.front()) << name << " was left in the folder";
}

}  // namespace

}  // namespace affinity
