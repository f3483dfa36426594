// Whole-program runs that go wrong: a damaged text base, a printer that
// cannot take the printout, numbers a record cannot hold. Each is one line on
// standard error with its exit status, and the record is left as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "support/program.h"

namespace affinity {

namespace {

using testing_support::read_file;
using testing_support::run_affinity;
using testing_support::TempDir;
using testing_support::write_file;
using Json = nlohmann::ordered_json;

using testing_support::count_lines;
using testing_support::kToday;

std::string sample_with(const TempDir& dir, const std::string& member, const std::string& value_text) {
  Json record = Json::parse(read_file(testing_support::sample_record()));
  record[member] = "placeholder";
  std::string text = record.dump(2) + "\n";
  // Written into the text as it stands, so that numbers JSON cannot hold get through.
  const std::string quoted = "\"" + member + "\": \"placeholder\"";
  text.replace(text.find(quoted), quoted.size(), "\"" + member + "\": " + value_text);
  const auto path = dir / "record.json";
  write_file(path, text);
  return path.string();
}


TEST(DamagedTextBase, OneChangedByteIsRefusedBeforeAnythingIsShown) {
  // Each case changes one byte of one file of a copy of the sample base.
  struct Case {
    const char* name;
    const char* file;
    std::function<void(std::string&)> damage;
  };
  const Case kCases[] = {
      {"index header one entry too many", "2P6.INX", [](std::string& b) { ++b.at(8); }},
      {"index key out of order", "6P1A.INX", [](std::string& b) { b.at(20) = '!'; }},
      {"text file's last end-of-line byte", "2P6.NTX", [](std::string& b) { b.back() = 'x'; }},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    std::filesystem::copy(testing_support::sample_textbase(), dir / "base");
    std::string bytes = read_file(dir / "base" / c.file);
    c.damage(bytes);
    write_file(dir / "base" / c.file, bytes);
    std::filesystem::copy_file(testing_support::sample_record(), dir / "record.json");
    const std::string before = read_file(dir / "record.json");

    const auto r = run_affinity({"report", (dir / "record.json").string(), "--textbase", (dir / "base").string(),
                                 "--keys", "END", "--screen-log", (dir / "screen.log").string(), "--today", kToday});
    EXPECT_EQ(2, r.status) << c.name << ": " << r.err;
    EXPECT_EQ(1, count_lines(r.err)) << c.name << ": " << r.err;
    EXPECT_NE(std::string::npos, r.err.find("text base " + (dir / "base").string())) << c.name << ": " << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.file)) << c.name << ": " << r.err;
    EXPECT_EQ("", r.out) << c.name;
    EXPECT_FALSE(std::filesystem::exists(dir / "screen.log")) << c.name << ": a screen was shown";
    EXPECT_EQ(before, read_file(dir / "record.json")) << c.name;
  }
}

TEST(PrinterFailure, AFullPrinterIsOneLineWithStatusOneAndTheRecordUntouched) {
  TempDir dir;
  testing_support::sample_record_with(dir, Json{{"output_device", "P"}});
  const std::string before = read_file(dir / "record.json");

  const auto r = run_affinity({"report", (dir / "record.json").string(), "--printer", "/dev/full", "--keys",
                               "END", "--today", kToday});
  EXPECT_EQ(1, r.status) << r.err;
  EXPECT_EQ(1, count_lines(r.err)) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("/dev/full")) << r.err;
  EXPECT_EQ(before, read_file(dir / "record.json"));
}

TEST(RecordNumbers, NumbersTheRecordCannotHoldAreInputErrorsNamingTheFile) {
  struct Case {
    const char* member;
    const char* value;
  };
  const Case kCases[] = {
      {"heading_colour", "1e999"},              // too large for JSON's doubles
      {"heading_colour", "99999999999"},        // too large for the field
      {"page_length", "-1e999"},                // wrong type and out of range at once
      {"extra_number", "[1, 2e400]"},           // beyond a double's range in an integer member
      {"returned", "18446744073709551616"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const std::string path = sample_with(dir, c.member, c.value);
    const std::string before = read_file(path);
    const auto r = testing_support::run_affinity_report(path, "END");
    EXPECT_EQ(2, r.status) << c.member << " " << c.value << ": " << r.err;
    EXPECT_EQ(1, count_lines(r.err)) << c.member << " " << c.value << ": " << r.err;
    EXPECT_NE(std::string::npos, r.err.find(path)) << c.member << " " << c.value << ": " << r.err;
    EXPECT_EQ(before, read_file(path)) << c.member << " " << c.value;
  }
}

TEST(RecordNumbers, ACallersNumberOfAnySizeComesBackAsWritten) {
  TempDir dir;
  const std::string number = "-" + std::string(310, '9') + "e+400";
  const std::string path = sample_with(dir, "caller_notes", "[1, " + number + "]");
  const auto r = testing_support::run_affinity_report(path, "END");
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_NE(std::string::npos, read_file(path).find("\"caller_notes\": [1, " + number + "]")) << read_file(path);
}

}  // namespace

}  // namespace affinity
