// Birth dates the caller may have written otherwise than it meant: the ages
// are counted from them as the record's format says, and the caller is told
// (affinity::birth_date_warnings); the program warns once on standard error,
// and --strict-dates refuses them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "affinity/profile.h"
#include "support/program.h"

namespace affinity {

namespace {

using testing_support::kToday;  // 06-15-2026
using testing_support::read_file;
using testing_support::run_affinity;
using testing_support::sample_record_with;
using testing_support::TempDir;
using Json = nlohmann::ordered_json;

TEST(BirthDates, ADateNotOfTheFormatOrAnAgeOutsideALifeIsTold) {
  struct Case {
    const char* birth;
    int age;              // as the profile counts it all the same
    const char* warning;  // empty: none
  };
  const Case kCases[] = {
      {"03-14-1985", 41, ""},
      {"06-15-2026", 0, ""},
      {"01-01-1876", 150, ""},
      {"1985-07-04", 2019, "birth_dates[0]: \"1985-07-04\" is not a date MM-DD-YYYY (the age counted from it is 2019)"},
      {"07-04-85", 2022, "birth_dates[0]: \"07-04-85\" is not a date MM-DD-YYYY (the age counted from it is 2022)"},
      {"02-30-1990", 36, "birth_dates[0]: \"02-30-1990\" is not a date MM-DD-YYYY (the age counted from it is 36)"},
      {"", 2026, "birth_dates[0]: \"\" is not a date MM-DD-YYYY (the age counted from it is 2026)"},
      {"01-01-1875", 151, "birth_dates[0]: \"01-01-1875\" gives an age of 151 on 06-15-2026, not one of 0 to 150"},
      {"01-01-2030", -4, "birth_dates[0]: \"01-01-2030\" gives an age of -4 on 06-15-2026, not one of 0 to 150"},
  };
  for (const Case& c : kCases) {
    HandOffRecord record;
    record.birth_dates = {c.birth, "11-02-1982"};
    const std::vector<std::string> warnings = birth_date_warnings(record, kToday);
    EXPECT_EQ(*c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{}, warnings) << c.birth;
    EXPECT_EQ(c.age, compute_profile(record, kToday).persons[0].age) << c.birth;
  }
  HandOffRecord both;
  both.birth_dates = {"1985-07-04", "1982-11-02"};
  const std::vector<std::string> warnings = birth_date_warnings(both, kToday);
  ASSERT_EQ(2u, warnings.size());
  EXPECT_EQ(0u, warnings[1].find("birth_dates[1]: \"1982-11-02\" is not a date")) << warnings[1];
}

// Each command that counts ages says it once on standard error and runs on;
// with --strict-dates it is an input error, one line, the record untouched.
TEST(BirthDates, TheProgramWarnsOnceAndStrictDatesRefuses) {
  TempDir dir;
  const std::string record = sample_record_with(dir, {{"birth_dates", {"1985-07-04", "11-02-1982"}}});
  const std::string before = read_file(record);
  const std::string told = record + ": birth_dates[0]: \"1985-07-04\" is not a date MM-DD-YYYY (the age counted from it is 2019)";
  const std::vector<std::vector<std::string>> kCalls = {
      {"report", record, "--keys", "END", "--out", (dir / "out.json").string(), "--today", kToday},
      {"profile", record, "--today", kToday},
      {"explain", record, "--today", kToday},
  };
  for (const std::vector<std::string>& call : kCalls) {
    const auto r = run_affinity(call);
    EXPECT_EQ(0, r.status) << call[0] << ": " << r.err;
    EXPECT_EQ("affinity: warning: " + told + "\n", r.err) << call[0];

    std::vector<std::string> strict = call;
    strict.push_back("--strict-dates");
    const auto refused = run_affinity(strict);
    EXPECT_EQ(2, refused.status) << call[0];
    EXPECT_EQ("affinity: " + told + "; --strict-dates takes none such\n", refused.err) << call[0];
    EXPECT_EQ("", refused.out) << call[0];
    EXPECT_EQ(before, read_file(record)) << call[0];
  }
  // The profile shows the age as counted.
  const auto profile = run_affinity({"profile", record, "--today", kToday});
  EXPECT_EQ(2019, Json::parse(profile.out).at("persons").at(0).at("age"));

  // The sample's own dates say nothing.
  const std::string sound = sample_record_with(dir, Json::object(), "sound.json");
  EXPECT_EQ("", run_affinity({"profile", sound, "--today", kToday, "--strict-dates"}).err);
}

}  // namespace

}  // namespace affinity
