// An option or argument that names a file, a folder or a printer, given as
// "": a usage error before anything is shown, not a run that fails at its end
// or falls back to a default.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program.h"

namespace affinity {

namespace {

using testing_support::read_file;
using testing_support::sample_record_with;
using testing_support::TempDir;
using Json = nlohmann::ordered_json;

using testing_support::kToday;

TEST(EmptyPaths, AreUsageErrorsBeforeAnythingIsShown) {
  struct Case {
    std::vector<std::string> args;  // RECORD stands for a record, SAMPLE for the sample text base
    const char* line;               // all of standard error
  };
  const Case kCases[] = {
      // Else the whole report ran and the hand-back failed at its end.
      {{"report", "RECORD", "--out", ""}, "affinity: --out: an empty value names no file (see 'affinity report --help')"},
      {{"report", "RECORD", "--printer", ""},
       "affinity: --printer: an empty value names no printer (see 'affinity report --help')"},
      {{"report", "RECORD", "--screen-log", ""},
       "affinity: --screen-log: an empty value names no file (see 'affinity report --help')"},
      // Else the program's own text base was taken, as without --textbase.
      {{"report", "RECORD", "--textbase", ""},
       "affinity: --textbase: an empty value names no folder (see 'affinity report --help')"},
      {{"report", ""}, "affinity: RECORD: an empty value names no file (see 'affinity report --help')"},
      {{"explain", "RECORD", "--textbase", ""},
       "affinity: --textbase: an empty value names no folder (see 'affinity explain --help')"},
      {{"explain", ""}, "affinity: RECORD: an empty value names no file (see 'affinity explain --help')"},
      {{"profile", ""}, "affinity: RECORD: an empty value names no file (see 'affinity profile --help')"},
      // Else the build failed at its end, and dump and check read the working folder.
      {{"textbase", "build", "SAMPLE", ""},
       "affinity: OUT_DIR: an empty value names no folder (see 'affinity textbase build --help')"},
      {{"textbase", "build", "", "SAMPLE"},
       "affinity: SRC_DIR: an empty value names no folder (see 'affinity textbase build --help')"},
      {{"textbase", "dump", "", "2P4A"},
       "affinity: DIR: an empty value names no folder (see 'affinity textbase dump --help')"},
      {{"textbase", "check", ""}, "affinity: DIR: an empty value names no folder (see 'affinity textbase check --help')"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const std::string record = sample_record_with(dir, Json::object());
    const auto before = testing_support::folder_content(dir.path());
    std::vector<std::string> args;
    std::string name;
    for (const std::string& arg : c.args) {
      args.push_back(arg == "RECORD"   ? record
                     : arg == "SAMPLE" ? testing_support::sample_textbase().string()
                                       : arg);
      name += (arg.empty() ? "\"\"" : arg) + " ";
    }
    if (c.args.front() == "report") {
      args.insert(args.end(), {"--keys", "END", "--today", kToday});
      if (std::find(c.args.begin(), c.args.end(), "--screen-log") == c.args.end())
        args.insert(args.end(), {"--screen-log", (dir / "screen.log").string()});
    }
    const auto r = testing_support::run_affinity(args);

    EXPECT_EQ(2, r.status) << name << ": " << r.err;
    EXPECT_EQ(std::string(c.line) + "\n", r.err) << name;
    EXPECT_EQ("", r.out) << name;
    EXPECT_TRUE(before == testing_support::folder_content(dir.path()))
        << name << ": the record was handed back or a screen was logged";
  }
}

}  // namespace

}  // namespace affinity
