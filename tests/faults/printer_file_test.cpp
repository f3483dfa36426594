// Whole-program runs that print into a file holding an earlier, longer
// printout, and end early: the file holds what the run printed, as a file
// that was not there would, and nothing of the earlier printout.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "support/program.h"

namespace affinity {

namespace {

using testing_support::ProgramResult;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;
using Json = nlohmann::ordered_json;

using testing_support::kToday;
// More than the printer holds back, so that the file is written before the
// stop prompt.
constexpr std::size_t kStartCodes = 20000;

TEST(PrinterFileWrittenOver, HoldsWhatTheRunPrintedAndNothingOfTheEarlierPrintout) {
  struct Case {
    const char* name;
    const char* keys;
    int size_limit_kb;  // 0: none; else a file size limit (SIGXFSZ ignored)
    int want_status;
    const char* want_err;  // in standard error
  };
  const Case kCases[] = {
      {"a whole printout", "", 0, 0, "printed 5 pages"},
      {"abandoned at the stop prompt", "ESC@100 END", 0, 0, "printed 3 pages"},
      {"the key script runs out at the stop prompt", "ESC@100", 0, 3, "the key script ran out"},
      {"a file size limit stops the printout", "", 24, 1, "cannot write to the printer: File too large"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const std::string record = testing_support::sample_record_with(
        dir, Json{{"output_device", "P"}, {"printer_start_codes", std::string(kStartCodes, 'x')}});
    const std::string earlier(100000, '\xB0');
    write_file(dir / "earlier.prn", earlier);
    auto run_into = [&](const std::string& name) {
      std::vector<std::string> args{"-c", "trap '' XFSZ; ulimit -f " + std::to_string(c.size_limit_kb) + " || exit 99; exec \"$0\" \"$@\"",
                                    AFFINITY_EXE, "report", record, "--printer", (dir / name).string(),
                                    "--keys", c.keys, "--today", kToday, "--out", (dir / (name + ".json")).string()};
      if (c.size_limit_kb == 0) args[1] = "exec \"$0\" \"$@\"";
      return testing_support::run_program("bash", args);
    };
    const ProgramResult fresh = run_into("fresh.prn");
    const ProgramResult over = run_into("earlier.prn");

    EXPECT_EQ(c.want_status, fresh.status) << c.name << ": " << fresh.err;
    EXPECT_EQ(c.want_status, over.status) << c.name << ": " << over.err;
    EXPECT_NE(std::string::npos, over.err.find(c.want_err)) << c.name << ": " << over.err;
    const std::string printed = read_file(dir / "fresh.prn");
    EXPECT_GT(printed.size(), kStartCodes) << c.name << ": pages were printed after the first write";
    EXPECT_LT(printed.size(), earlier.size()) << c.name;
    EXPECT_EQ(printed, read_file(dir / "earlier.prn")) << c.name;
  }
}

}  // namespace

}  // namespace affinity
