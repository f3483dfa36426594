// RECORD "-": the record read from standard input, for the report (which then
// needs --out), profile and explain.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "support/program.h"

namespace affinity {

namespace {

using testing_support::kToday;
using testing_support::read_file;
using testing_support::run_affinity;
using testing_support::run_program;
using testing_support::sample_record_with;
using testing_support::TempDir;
using testing_support::write_file;
using Json = nlohmann::ordered_json;

// The program with `args`, standard input from `input` through a pipe.
testing_support::ProgramResult piped(const std::string& input, const std::vector<std::string>& args) {
  std::string line = "cat \"$1\" | exec \"$0\"";
  std::vector<std::string> sh_args = {"-c", "", AFFINITY_EXE, input};
  for (std::size_t i = 0; i < args.size(); ++i) {
    line += " \"${" + std::to_string(i + 2) + "}\"";
    sh_args.push_back(args[i]);
  }
  sh_args[1] = line;
  return run_program("/bin/sh", sh_args);
}

// Each command gives for "-" what it gives for the file standard input holds.
TEST(RecordInput, DashIsTheRecordOnStandardInput) {
  TempDir dir;
  const std::string record = sample_record_with(dir, {{"caller_state", "S"}});
  const std::vector<std::vector<std::string>> kCalls = {
      {"report", "@", "--out", "-", "--keys", "END", "--today", kToday},
      {"profile", "@", "--today", kToday},
      {"explain", "@", "--today", kToday},
      {"explain", "@", "--today", kToday, "--json"},
  };
  for (const std::vector<std::string>& call : kCalls) {
    std::vector<std::string> from_file = call;
    std::vector<std::string> from_input = call;
    from_file[1] = record;
    from_input[1] = "-";
    const auto expected = run_affinity(from_file);
    const auto r = piped(record, from_input);
    EXPECT_EQ(0, r.status) << call[0] << ": " << r.err;
    EXPECT_EQ(expected.out, r.out) << call[0];
    EXPECT_EQ("", r.err) << call[0];
    EXPECT_NE("", r.out) << call[0];
  }
  // The record file itself is not touched by a report on "-".
  EXPECT_EQ(Json::parse(read_file(record)).at("caller_state"), "S");
}

// A record from standard input cannot go back there: --out is required, and
// the run is refused before anything is read or shown.
TEST(RecordInput, TheReportOnStandardInputNeedsOut) {
  TempDir dir;
  const std::string record = sample_record_with(dir, Json::object());
  const auto r = piped(record, {"report", "-", "--keys", "END", "--today", kToday});
  EXPECT_EQ(2, r.status);
  EXPECT_EQ(
      "affinity: RECORD -: the record read from standard input cannot be written back there; name where it goes "
      "with --out FILE or --out - (see 'affinity report --help')\n",
      r.err);
  EXPECT_EQ("", r.out);

  const std::string out = (dir / "out.json").string();
  const auto to_file = piped(record, {"report", "-", "--out", out, "--keys", "END", "--today", kToday});
  EXPECT_EQ(0, to_file.status) << to_file.err;
  EXPECT_EQ(1, Json::parse(read_file(out)).at("returned"));
}

// A fault of the record read from standard input names it so.
TEST(RecordInput, AFaultNamesStandardInput) {
  TempDir dir;
  const std::string bad = (dir / "bad.json").string();
  write_file(bad, "{\"output_device\": \"S\", \"birth_dates\": 7}");
  for (const std::vector<std::string>& call :
       std::vector<std::vector<std::string>>{{"report", "-", "--out", "-", "--keys", "END"}, {"profile", "-"}, {"explain", "-"}}) {
    const auto r = piped(bad, call);
    EXPECT_EQ(2, r.status) << call[0];
    EXPECT_EQ(0u, r.err.find("affinity: standard input: birth_dates")) << call[0] << ": " << r.err;
    EXPECT_EQ("", r.out) << call[0];
  }
}

// The printout may go to standard output while the record comes from
// standard input: they are different files.
TEST(RecordInput, ThePrintoutMayGoToStandardOutput) {
  TempDir dir;
  const std::string record = sample_record_with(
      dir, {{"output_device", "P"}, {"printer_start_codes", "\u001b@"}, {"printer_end_codes", "\u000c"}});
  const std::string out = (dir / "out.json").string();
  const auto r = piped(record, {"report", "-", "--out", out, "--printer", "-", "--keys", "", "--today", kToday});
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ(0u, r.out.find("\x1b@"));
  EXPECT_EQ(1, Json::parse(read_file(out)).at("returned"));
}

}  // namespace

}  // namespace affinity
