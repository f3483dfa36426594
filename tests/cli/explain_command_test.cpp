// `affinity explain` and `affinity textbase keys` as a user runs them.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/program.h"

namespace affinity {

namespace {

using Json = nlohmann::ordered_json;
using testing_support::run_affinity;
using testing_support::sample_record;
using testing_support::sample_textbase;
using testing_support::TempDir;

using testing_support::kToday;

// Counts the bytes that don't have the form 10xxxxxx, the UTF-8 continuation bytes, so each
// character counts once however many bytes it takes: "É" is C3 89 and adds 1, where size() would
// add 2. It counts code points, not display width, and expects valid UTF-8.
std::size_t columns(const std::string& utf8_line) {
  std::size_t count = 0;
  for (const char c : utf8_line) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// A record's own word_dictionary is the one its passages are decoded with,
// for the explanation as for the report, an empty one too: both refuse a
// dictionary the text base cannot be decoded with, in the report's words,
// and both take the one that can.
TEST(ExplainCommand, TakesTheDictionaryTheReportTakes) {
  TempDir dir;
  const std::string textbase = sample_textbase().string();
  struct Case {
    const char* name;
    Json changes;
    int status;
  };
  // An empty array is a case of its own: it is a dictionary the record does give, so it must not
  // fall back to WORDS.TXT as a record without the member does. The last case hands over the
  // entries of WORDS.TXT itself and so must decode like the first.
  const Case kCases[] = {
      {"none in the record: WORDS.TXT", Json::object(), 0},
      {"an empty one", {{"word_dictionary", Json::array()}}, 2},
      {"one too short", {{"word_dictionary", Json::array({"a", "b", "c"})}}, 2},
      {"WORDS.TXT's entries", {{"word_dictionary", testing_support::words_of(sample_textbase() / "WORDS.TXT")}}, 0},
  };
  for (const Case& c : kCases) {
    const std::string record = testing_support::sample_record_with(dir, c.changes);
    // Both commands get the same record path and text base, so their messages can be compared
    // whole below. "--keys END" ends the interactive report, and --out sends its result to the
    // temporary folder.
    const auto report = run_affinity({"report", record, "--keys", "END", "--today", kToday, "--textbase", textbase,
                                      "--out", (dir / "out.json").string()});
    const auto explain = run_affinity({"explain", record, "--today", kToday, "--textbase", textbase});
    EXPECT_EQ(c.status, report.status) << c.name << ": " << report.err;
    EXPECT_EQ(c.status, explain.status) << c.name << ": " << explain.err;
    if (c.status != 0) {
      // Only the report's message is searched for the record and member. The equality that follows
      // carries the same demand over to explain.
      EXPECT_NE(std::string::npos, report.err.find(record + ": word_dictionary: ")) << c.name << ": " << report.err;
      EXPECT_EQ(report.err, explain.err) << c.name;
    }
  }
}

TEST(ExplainCommand, TextExplainsEveryLetterOfBothPersonsWithin80Columns) {
  // The expected letters come from the profile command run on the same record and day, not from
  // constants here, so the test checks that the two commands agree and outlives a change to the
  // sample's letters.
  const auto profile = run_affinity({"profile", sample_record().string(), "--today", kToday});
  ASSERT_EQ(0, profile.status) << profile.err;
  const Json letters = Json::parse(profile.out)["chapter_letters"];

  const auto r = run_affinity({"explain", sample_record().string(), "--today", kToday, "--textbase",
                               sample_textbase().string()});
  ASSERT_EQ(0, r.status) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  int number = 0;
  // The line number serves the failure message only. EXPECT rather than ASSERT lets one run report
  // every line that is too wide.
  while (std::getline(lines, line)) {
    ++number;
    EXPECT_LE(columns(line), 80u) << "line " << number << ": " << line;
  }
  // So do names and numbers far longer than any column.
  TempDir dir;
  // The runs of 120 "W", 90 "X" and 100 "9" hold no space, so wrapping between words alone could
  // not keep them within 80 columns. The "É" makes a line's bytes outnumber its columns, which is
  // why the width is taken with columns().
  const std::string long_record = testing_support::sample_record_with(
      dir, {{"report_names", {std::string(120, 'W'), "ÉMILE DE LA " + std::string(90, 'X')}},
            {"main_number", {std::string(100, '9') + "/4", "10/1"}}});
  const auto long_run = run_affinity({"explain", long_record, "--today", kToday});
  ASSERT_EQ(0, long_run.status) << long_run.err;
  std::istringstream long_lines(long_run.out);
  while (std::getline(long_lines, line)) EXPECT_LE(columns(line), 80u) << line;

  for (const auto& [code, pair] : letters.items()) {
    const std::string heading = "CHAPTER " + code;
    // Finds the first place where the heading's text stands. The check with a space added,
    // searched from the same place, fails if that first hit is only the start of a longer code.
    // The search for the letters starts here too, so an earlier chapter's pair cannot satisfy it.
    const std::size_t at = r.out.find(heading);
    ASSERT_NE(std::string::npos, at) << code;
    const std::string shown = "letters \"" + pair[0].get<std::string>() + "\" and \"" + pair[1].get<std::string>() + "\"";
    EXPECT_EQ(at, r.out.find(heading + " ", at)) << code;
    EXPECT_NE(std::string::npos, r.out.find(shown, at)) << code << ": " << shown;
  }
  // Every person's letter comes with the rule that gave it, and every key with
  // what the text base holds.
  EXPECT_NE(std::string::npos, r.out.find(" gives \""));
  // The spaces are part of the match: the four characters of "H2P2" and six spaces put the answer
  // at the eleventh column. A change to the padding of the key column breaks this line.
  EXPECT_NE(std::string::npos, r.out.find("H2P2      found, 1 line"));
}

// Persons without any core number: 2P2 and 6P1 leave both at "ERR", and the
// pair keys built from it are shown whole and never found.
TEST(ExplainCommand, UnclassifiedPersonsAndTheirKeys) {
  TempDir dir;
  // Builds the number table as two persons, each with two variants of seven numbers, each number
  // four empty strings. The shape stays complete and only the content is empty, so the record is
  // still accepted and the run ends with status 0.
  Json empty_names = Json::array();
  for (int p = 0; p < 2; ++p) {
    Json variants = Json::array();
    for (int v = 0; v < 2; ++v) variants.push_back(Json(std::vector<Json>(7, Json({"", "", "", ""}))));
    empty_names.push_back(variants);
  }
  // The letter counts are zeroed as well, nine for each person, since the chapters' rules read
  // them besides the number table.
  const std::string record = testing_support::sample_record_with(
      dir, {{"number_table", empty_names}, {"letter_counts", Json(std::vector<Json>(2, Json(std::vector<int>(9, 0))))}});
  const auto r = run_affinity({"explain", record, "--today", kToday, "--textbase", sample_textbase().string()});
  ASSERT_EQ(0, r.status) << r.err;
  // The pair key is the prefix "22", both letters and a hyphen: "22ERR-ERR" has nine characters,
  // over the limit of six. The single-person keys "22ERR" and "22ERRX" have five and six and stay
  // within it. The line ends in the strings pin that nothing follows the reason.
  for (const char* shown : {"CHAPTER 2P2 (text base 2P2): letters \"ERR\" and \"ERR\"",
                            "no rule held: the letter stays \"ERR\"",
                            "    22ERR-ERR  never found: longer than six characters\n",
                            "    61ERR-ERR  never found: longer than six characters\n",
                            "Both persons: both letters V become U"}) {
    EXPECT_NE(std::string::npos, r.out.find(shown)) << shown;
  }
}

// Pins the member names and counts that a reader of the JSON relies on. Renaming a member, or
// adding an indicator or a chapter, has to be matched here.
TEST(ExplainCommand, JsonHasTheDocumentedMembers) {
  const auto r = run_affinity({"explain", sample_record().string(), "--today", kToday, "--json", "--textbase",
                               sample_textbase().string()});
  ASSERT_EQ(0, r.status) << r.err;
  const Json out = Json::parse(r.out);
  for (const char* member : {"today", "with_text_base", "indicator_names", "persons", "chapters"}) {
    EXPECT_TRUE(out.contains(member)) << member;
  }
  EXPECT_EQ(13u, out["indicator_names"].size());
  ASSERT_EQ(2u, out["persons"].size());
  for (const char* member : {"heading_name", "age", "indicator_score", "letter_counts", "extra_number", "core_numbers"}) {
    EXPECT_TRUE(out["persons"][0].contains(member)) << member;
  }
  ASSERT_EQ(7u, out["chapters"].size());
  // The order of the chapters is part of what is checked: 2P2 comes first here, although the list
  // of text bases starts with 6P1A.
  const Json& chapter = out["chapters"][0];
  EXPECT_EQ("2P2", chapter["code"]);
  for (const Json& person : chapter["persons"]) {
    const Json& table = person["tables"][0];
    for (const char* member : {"name", "steps", "values", "start", "matched", "letter"}) {
      EXPECT_TRUE(table.contains(member)) << member;
    }
    // When several rows of a table match, the last one gives the letter. back() needs at least one
    // matched row, which holds for the sample's persons; a person left at "ERR" because no rule
    // held has none.
    EXPECT_EQ(person["letter"], table["matched"].back()["letter"]);
  }
  // The heading key, "H" and the chapter's code, comes before the chapter's other keys.
  const Json& heading = chapter["keys"][0];
  EXPECT_EQ("lookup", heading["kind"]);
  EXPECT_EQ("H2P2", heading["key"]);
  EXPECT_EQ(true, heading["found"]);

  // Without a text base (the program copied alone, away from its own), no
  // lookup says whether it was found.
  TempDir alone;
  std::filesystem::copy_file(AFFINITY_EXE, alone / "affinity");
  // Runs the copy by its path, as run_affinity would not start it from the lonely folder. The
  // missing text base is no error for explain: it ends with status 0 and leaves "found" out, since
  // false would claim that a text base was searched.
  const auto bare = testing_support::run_program((alone / "affinity").string(),
                                                 {"explain", sample_record().string(), "--today", kToday, "--json"});
  ASSERT_EQ(0, bare.status) << bare.err;
  EXPECT_FALSE(Json::parse(bare.out)["chapters"][0]["keys"][0].contains("found"));
}

// Without --textbase explain looks keys up in the text base the report takes
// without it; a folder the report refuses, explain refuses with its message.
TEST(ExplainCommand, TakesTheReportsTextBaseAndRefusesWhatTheReportRefuses) {
  const auto given = run_affinity({"explain", sample_record().string(), "--today", kToday, "--textbase",
                                   sample_textbase().string()});
  const auto by_default = run_affinity({"explain", sample_record().string(), "--today", kToday});
  ASSERT_EQ(0, by_default.status) << by_default.err;
  EXPECT_EQ(given.out, by_default.out);

  struct Case {
    const char* name;
    // Returns void because ASSERT_EQ needs that. A fatal failure inside it leaves only this
    // function, not the test.
    std::function<void(const std::filesystem::path&)> damage;
  };
  const Case kCases[] = {
      {"a FIFO for an index's text",
       [](const std::filesystem::path& base) {
         std::filesystem::remove(base / "2P1.NTX");
         // The index's file has to be removed first, as mkfifo fails on a path that exists. An
         // ordinary open of a FIFO for reading waits for a writer, and there is none here, so a
         // program that opened it without looking at its type would hang instead of refusing it.
         ASSERT_EQ(0, ::mkfifo((base / "2P1.NTX").c_str(), 0600));
       }},
      {"a missing index", [](const std::filesystem::path& base) { std::filesystem::remove(base / "2P2.INX"); }},
      {"a missing dictionary", [](const std::filesystem::path& base) { std::filesystem::remove(base / "WORDS.TXT"); }},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const std::filesystem::path base = dir / "tb";
    // Each case damages a fresh copy, so neither the sample nor the next case is affected. Called
    // without options, copy takes the folder's own files but does not descend into subfolders.
    std::filesystem::copy(sample_textbase(), base);
    c.damage(base);
    const auto report = run_affinity({"report", sample_record().string(), "--textbase", base.string(), "--keys", "END"});
    // Has to hold before going on, because the report's message is the expected value for both
    // runs of explain below.
    ASSERT_EQ(2, report.status) << c.name << ": " << report.err;
    // With --json the refusal stays the same plain line on standard error, and standard output
    // stays empty, so a caller never parses part of a document.
    for (const bool json : {false, true}) {
      std::vector<std::string> args = {"explain", sample_record().string(), "--textbase", base.string()};
      if (json) args.push_back("--json");
      const auto r = run_affinity(args);
      EXPECT_EQ(2, r.status) << c.name;
      EXPECT_EQ(report.err, r.err) << c.name;
      EXPECT_EQ("", r.out) << c.name;
    }
  }
}

TEST(ExplainCommand, BadInputIsOneLineAndStatus2) {
  TempDir dir;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string want;
  };
  // Each wanted text is searched for within the message. Those that end in a line feed also pin
  // the end of the line; the others pin only the path or option that must be named. "2P4" is a
  // chapter's code, while its text base is called "2P4A", and "2024-06-15" is not in the
  // MM-DD-YYYY form used for --today.
  const Case kCases[] = {
      {"no such text base folder",
       {"explain", sample_record().string(), "--textbase", (dir / "none").string()},
       "affinity: " + (dir / "none").string() + ": not a folder\n"},
      {"no such record", {"explain", (dir / "none.json").string()}, (dir / "none.json").string()},
      {"a bad date", {"explain", sample_record().string(), "--today", "2024-06-15"}, "affinity: --today: "},
      {"a base the report does not read", {"textbase", "keys", "2P4"},
       "affinity: 2P4: not a text base of the report (6P1A, 2P2, 2P1, 2P4A, 2P6, 3P2A, 3P3)\n"},
  };
  for (const Case& c : kCases) {
    const auto r = run_affinity(c.args);
    EXPECT_EQ(2, r.status) << c.name;
    EXPECT_NE(std::string::npos, r.err.find(c.want)) << c.name << ": " << r.err;
    EXPECT_EQ("", r.out) << c.name;
  }
}

TEST(TextbaseKeysCommand, ListsEachBaseOrOneWithWhenEachKeyIsAskedFor) {
  const auto all = run_affinity({"textbase", "keys"});
  ASSERT_EQ(0, all.status) << all.err;
  for (const char* base : {"6P1A", "2P2", "2P1", "2P4A", "2P6", "3P2A", "3P3"}) {
    EXPECT_NE(std::string::npos, all.out.find(std::string("# ") + base + ": ")) << base;
  }
  const auto one = run_affinity({"textbase", "keys", "2P4A"});
  ASSERT_EQ(0, one.status) << one.err;
  // Found at position 0, the header must open the output, so nothing is printed ahead of the base
  // that was asked for.
  EXPECT_EQ(0u, one.out.find("# 2P4A: "));
  EXPECT_EQ(std::string::npos, one.out.find("# 2P2"));
  // The leading line feed ties each key to the start of a line. The forms differ by their ends:
  // "24T" for the first person, "24VX" with an "X" for the second, "24T-T" for the pair. Letters J
  // and V are looked up as "24J-U", so that line names both pairs.
  for (const char* line : {"\nH2P4: chapter 2P4, heading\n", "\n24T: chapter 2P4, first person's passage, letter T\n",
                           "\n24VX: chapter 2P4, second person's passage, letter V\n",
                           "\n24T-T: chapter 2P4, pair passage, letters T and T\n",
                           "\n24J-U: chapter 2P4, pair passage, letters J and U; also for the letters J-V "}) {
    EXPECT_NE(std::string::npos, one.out.find(line)) << line;
  }
  // Rewritten pairs are never looked up themselves, nor are two "V".
  for (const char* key : {"\n24T-V:", "\n24V-V:", "\n24L-T:"}) EXPECT_EQ(std::string::npos, one.out.find(key)) << key;
}

// The main-number passages of 3P2 are looked up for any main number whose
// last character is 1, 4 or 8: each role and level is one pattern line, in
// its place among the listed keys, and the count line names the families.
TEST(TextbaseKeysCommand, ListsTheMainNumberFamiliesAsPatternLines) {
  const auto r = run_affinity({"textbase", "keys", "3P2A"});
  ASSERT_EQ(0, r.status) << r.err;
  // The 136 counts the listed keys alone. The 9 patterns are the three letters M, N and P, each
  // with the levels A, B and D.
  EXPECT_EQ(0u, r.out.find("# 3P2A: 136 keys and 9 key families\n")) << r.out;
  // One string spans three lines to pin their order as well as their words: in byte order "4"
  // comes before "<", and "32MA" before "32MB".
  EXPECT_NE(std::string::npos,
            r.out.find("\n32MA4: chapter 3P2, the first person's main-number passage, indicator 1 at level A, main "
                       "number 4 or 22\n32MA<n>: chapter 3P2, the first person's main-number passage, indicator 1 at "
                       "level A, any main number whose last character is 1, 4 or 8; n is its value, the number it "
                       "starts with (8 as 1, 22 as 4)\n32MB1: "))
      << r.out;
  // "famil" catches both "family" and "families": a base without patterns must not mention them,
  // not even as a count of zero.
  const auto other = run_affinity({"textbase", "keys", "2P4A"});
  EXPECT_EQ(std::string::npos, other.out.find("famil")) << other.out;
}

}  // namespace

}  // namespace affinity
