// An option that names a file, a folder or a printer, given as "": a usage
// error before anything is shown, not a run that fails at its end or falls
// back to a default.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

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
    std::vector<std::string> args;  // after the command and the record
    const char* command;
    const char* line;               // all of standard error
  };
  const Case kCases[] = {
      // Else the whole report ran and the hand-back failed at its end.
      {{"--out", ""}, "report", "affinity: --out: an empty value names no file (see 'affinity report --help')"},
      {{"--printer", ""}, "report", "affinity: --printer: an empty value names no printer (see 'affinity report --help')"},
      {{"--screen-log", ""}, "report",
       "affinity: --screen-log: an empty value names no file (see 'affinity report --help')"},
      // Else the program's own text base was taken, as without --textbase.
      {{"--textbase", ""}, "report",
       "affinity: --textbase: an empty value names no folder (see 'affinity report --help')"},
      {{"--textbase", ""}, "explain",
       "affinity: --textbase: an empty value names no folder (see 'affinity explain --help')"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const std::string record = sample_record_with(dir, Json::object());
    const auto before = testing_support::folder_content(dir.path());
    std::vector<std::string> args{c.command, record};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--today", kToday});
    if (std::string(c.command) == "report") {
      args.insert(args.end(), {"--keys", "END"});
      if (c.args.front() != "--screen-log") args.insert(args.end(), {"--screen-log", (dir / "screen.log").string()});
    }
    const auto r = testing_support::run_affinity(args);

    const std::string name = std::string(c.command) + " " + c.args.front() + " \"\"";
    EXPECT_EQ(2, r.status) << name << ": " << r.err;
    EXPECT_EQ(std::string(c.line) + "\n", r.err) << name;
    EXPECT_EQ("", r.out) << name;
    EXPECT_TRUE(before == testing_support::folder_content(dir.path()))
        << name << ": the record was handed back or a screen was logged";
  }
}

}  // namespace

}  // namespace affinity
