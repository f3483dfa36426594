/*
 * Checks the JSON form of a profile, first through profile::profile_json and then through the
 * program's profile command. The first test computes a profile from a record built in code and
 * compares member order, nesting and values, with CP437 texts turned into UTF-8. The command tests
 * run the program on files in a temporary directory: one expects indented output and an untouched
 * record, the other expects status 2, a message and no output.
 */
#include "profile/profile_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profile/profile.h"
#include "support/program.h"

namespace affinity {

namespace {

using Json = nlohmann::ordered_json;

// ordered_json keeps members in the order they were added, so comparing this list checks the order
// as well as the names.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(ProfileJson, ShapeAndValues) {
  HandOffRecord record;
  record.report_names = {"JOS\x90", "MARY"};
  record.person_names = {{{"JOS\x90 LUNA", "  JOS\x90 MU\xA5OZ"}, {"MARY BELL", "MARY BELL"}}};
  record.main_number = {"22", "7"};
  record.birth_dates = {"12-31-1960", "05-05-1970"};
  // These numbers reach several members at once. 22/4 and 13/4 share digit 4, 13 is karmic, 11 and
  // 22 are masters, and the 7 at position 3 adds 10 to the 40 + 30 of the masters, giving
  // indicator 3 its 80.
  record.number_table[0][0][kCoreRow] = {"11/2", "22/4", "13/4", "7"};
  // Birth numbers are missing for this person, so the current 40 + 30 = 70 of indicator 1 is
  // capped to 30, which is the 30 in weight_cap below.
  record.number_table[1][1][kCoreRow] = {"1", "4", "", ""};
  const Profile prof = profile::compute_profile(record, "01-01-2000");
  const Json out = profile::profile_json(prof);

  EXPECT_EQ((std::vector<std::string>{"persons", "pair_heading", "placeholder_values"}), keys_of(out));
  EXPECT_EQ("JOSÉ AND MARY", out.at("pair_heading"));
  EXPECT_EQ(Json::parse(R"(["Jos", "Mary", "", "", "Mary", "Jos", "", ""])"), out.at("placeholder_values"));
  ASSERT_EQ(2u, out.at("persons").size());

  const Json& first = out.at("persons").at(0);
  const std::vector<std::string> want_keys = {
      "heading_name",   "text_name",   "age",          "main_number", "main_digit",    "current_name",
      "indicator_score", "indicator_level", "weight_cap", "repeat_mark", "karmic_mark", "family_marker",
      "master_marker"};
  EXPECT_EQ(want_keys, keys_of(first));
  EXPECT_EQ("JOSÉ", first.at("heading_name"));
  EXPECT_EQ("Jos", first.at("text_name"));
  EXPECT_EQ(40, first.at("age"));
  EXPECT_EQ("22/4", first.at("main_number"));
  EXPECT_EQ("4", first.at("main_digit"));
  EXPECT_EQ("JOSÉ MUÑOZ", first.at("current_name"));
  EXPECT_EQ(Json::parse("[40, 50, 0, 80, 10, 40, 60, 40, 40, 40, 50, 0, 0]"), first.at("indicator_score").at(0));
  // Index 2 is the combined entry after birth and current. The current numbers are empty, so these
  // are the levels of the birth scores: 80 gives A, 10 gives C.
  EXPECT_EQ(Json::parse(R"(["B","B","D","A","C","B","B","B","B","B","B","D","D"])"), first.at("indicator_level").at(2));
  EXPECT_EQ(3u, first.at("indicator_score").size());
  EXPECT_EQ(Json::parse("[100, 100, 100, 100]"), first.at("weight_cap"));
  EXPECT_EQ(Json::parse("[0, 0, 0, 2, 0, 0, 0, 0, 0]"), first.at("repeat_mark").at(0)) << "digits 1 to 9";
  // The arrays count from 0 while the digits count from 1, so digit 4 stands at index 3.
  EXPECT_EQ(Json::parse(R"(["", "", "", "13", "", "", "", "", ""])"), first.at("karmic_mark").at(2));
  // The outer index is the name variant, birth first. The current variant has no core numbers, so
  // its four markers are empty texts.
  EXPECT_EQ(Json::parse(R"([["0", "1", "1", "3"], ["", "", "", ""]])"), first.at("family_marker"));
  EXPECT_EQ(Json::parse(R"([["3", "3", "", ""], ["", "", "", ""]])"), first.at("master_marker"));

  const Json& second = out.at("persons").at(1);
  EXPECT_EQ(Json::parse("[100, 30, 100, 100]"), second.at("weight_cap"));
  EXPECT_EQ(Json::parse(R"([["", "", "", ""], ["1", "1", "", ""]])"), second.at("family_marker"));
}

// `affinity profile` as a user runs it.
TEST(ProfileCommand, PrintsTheProfileAndLeavesTheRecord) {
  testing_support::TempDir dir;
  const auto record = dir / "record.json";
  const std::string original = testing_support::read_file(testing_support::sample_record());
  // The program works on a copy, whose text is compared with the original at the end to show that
  // the run did not write to it.
  testing_support::write_file(record, original);

  const auto result = testing_support::run_affinity({"profile", record.string(), "--today", testing_support::kToday});
  ASSERT_EQ(0, result.status) << result.err;
  // back() below needs a text that is not empty, so this check has to stop the test first.
  ASSERT_FALSE(result.out.empty());
  EXPECT_EQ('\n', result.out.back());
  EXPECT_NE(std::string::npos, result.out.find("\n  \"persons\": [\n")) << "indented by 2";
  const Json out = Json::parse(result.out);
  // The command adds chapter_letters after the three members that profile_json gives.
  EXPECT_EQ((std::vector<std::string>{"persons", "pair_heading", "placeholder_values", "chapter_letters"}),
            keys_of(out));
  const Json sample = Json::parse(original);
  for (int p = 0; p < 2; ++p) {
    const std::string birth = sample["birth_dates"][p];
    // The year of an MM-DD-YYYY date starts at offset 6. The 2026 has to agree with the year of
    // testing_support::kToday.
    EXPECT_EQ(2026 - std::stoi(birth.substr(6)), out.at("persons").at(p).at("age")) << p;
  }
  EXPECT_EQ(original, testing_support::read_file(record)) << "the record is only read";
}

TEST(ProfileCommand, BadInputExitsWithStatus2) {
  testing_support::TempDir dir;
  const auto record = dir / "record.json";
  // The second main number is a JSON number where a text is required. The cases with a bad --today
  // use this same file and expect the date's message alone, so a bad date is reported ahead of a
  // bad record.
  testing_support::write_file(record, R"({"output_device": "S", "main_number": ["7", 7]})");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case kCases[] = {
      {{"profile", record.string()}, "affinity: " + record.string() + ": main_number[1]: expected a string\n"},
      {{"profile", (dir / "none.json").string()},
       "affinity: " + (dir / "none.json").string() + ": cannot read: No such file or directory\n"},
      {{"profile", record.string(), "--today", "2026-06-15"},
       "affinity: --today: expected a date MM-DD-YYYY, got \"2026-06-15\"\n"},
      // A day the month does not have.
      {{"profile", record.string(), "--today", "02-30-2020"},
       "affinity: --today: expected a date MM-DD-YYYY, got \"02-30-2020\"\n"},
      {{"profile", record.string(), "--today", "02-29-2021"},
       "affinity: --today: expected a date MM-DD-YYYY, got \"02-29-2021\"\n"},
      {{"profile", record.string(), "--today", "04-31-2026"},
       "affinity: --today: expected a date MM-DD-YYYY, got \"04-31-2026\"\n"},
  };
  for (const auto& c : kCases) {
    const auto result = testing_support::run_affinity(c.args);
    EXPECT_EQ(2, result.status) << c.message;
    EXPECT_EQ(c.message, result.err);
    // An error must leave standard output empty, so a caller does not take part of a profile for a
    // result.
    EXPECT_EQ("", result.out) << c.message;
  }
}

}  // namespace

}  // namespace affinity
