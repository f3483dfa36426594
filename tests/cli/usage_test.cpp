#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/program.h"

namespace affinity {

namespace {

using testing_support::run_affinity;

// A usage error is one line on standard error, naming what is wrong and the
// help that tells more, with status 2.
TEST(Usage, ErrorsAreOneLineWithTheHelpToSee) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  };
  const Case kCases[] = {
      {{"reprot", "r.json"}, "affinity: unknown command 'reprot' (the nearest is 'report'; see 'affinity --help')"},
      {{"porfile"}, "affinity: unknown command 'porfile' (the nearest is 'profile'; see 'affinity --help')"},
      {{"textbase", "bulid", "a", "b"},
       "affinity: unknown command 'bulid' (the nearest is 'build'; see 'affinity textbase --help')"},
      {{"bogus"},
       "affinity: unknown command 'bogus' (the commands are report, profile, explain, textbase; see 'affinity --help')"},
      {{"textbase", "xyz"},
       "affinity: unknown command 'xyz' (the commands are build, dump, check, keys; see 'affinity textbase --help')"},
      {{"report", "r.json", "--today", "01-01-2000", "--today", "01-02-2000"},
       "affinity: --today is given 2 times; give it once (see 'affinity report --help')"},
      {{"report", "r.json", "--screen-log-attributes"},
       "affinity: --screen-log-attributes requires --screen-log (see 'affinity report --help')"},
      {{}, "affinity: a command is needed: report, profile, explain, textbase (see 'affinity --help')"},
      {{"report"}, "affinity: RECORD is required (see 'affinity report --help')"},
      {{"report", "r.json", "--bogus"},
       "affinity: The following argument was not expected: --bogus (see 'affinity report --help')"},
      {{"report", "r.json", "--printer-line-end", "cr"},
       "affinity: --printer-line-end: cr not in {crlf,lf} (see 'affinity report --help')"},
  };
  for (const Case& c : kCases) {
    const auto r = run_affinity(c.args);
    std::string name;
    for (const std::string& a : c.args) name += a + " ";
    EXPECT_EQ(2, r.status) << name;
    EXPECT_EQ(std::string(c.line) + "\n", r.err) << name;
    EXPECT_EQ("", r.out) << name;
  }
}

TEST(Usage, ReportHelpNamesTypesDefaultsKeysAndExitStatuses) {
  const auto r = run_affinity({"report", "--help"});
  ASSERT_EQ(0, r.status) << r.err;
  for (const char* part : {"RECORD FILE", "--textbase DIR=" AFFINITY_BINARY_DIR "/textbase", "--out FILE",
                           "--printer TARGET", "--printer-line-end END:{crlf,lf}=crlf", "--keys SCRIPT",
                           "--screen-log FILE", "--today DATE", "Keys on the screen:", "PGUP PGDN END HOME",
                           "KEY@N", "F1 ... F10,\n  F11, F12 and ALT-X (keys without a code)",
                           "Exit status:"}) {
    EXPECT_NE(std::string::npos, r.out.find(part)) << part;
  }
  EXPECT_EQ(std::string::npos, r.out.find("Needs:")) << r.out;
  const std::string last = "128+N  signal N ended the run (the terminal is restored, RECORD left untouched)\n";
  EXPECT_EQ(last, r.out.substr(r.out.size() - std::min(r.out.size(), last.size())));
}

}  // namespace

}  // namespace affinity
