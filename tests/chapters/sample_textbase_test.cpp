// Every key the report can look up is held by the sample text base built with
// the program. The keys are those `affinity textbase keys` lists, read from
// the chapter table's rows over every letter each classification can give;
// the main-number passages of chapter 3P2 are a family besides the listed
// keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "chapters/explanation.h"
#include "chapters/reachable_keys.h"
#include "record/record_file.h"
#include "support/program.h"
#include "textbase/text_base.h"

namespace affinity {

namespace {

TEST(SampleTextBase, HoldsEveryKeyTheChaptersLookUp) {
  textbase::TextBase text_base(AFFINITY_BINARY_DIR "/textbase");
  std::set<std::pair<std::string, std::string>> listed;
  for (const chapters::BaseKeys& base : chapters::reachable_keys()) {
    for (const chapters::ReachableKey& key : base.keys) {
      listed.insert({base.text_base_name, key.key});
      EXPECT_TRUE(text_base.find_passage(base.text_base_name, key.key)) << base.text_base_name << ": " << key.key;
    }
  }
  // Among them the heading keys, the introduction and the person keys of a
  // person left at "ERR"; never a key longer than six characters.
  for (const auto& [base, key] : {std::pair{"6P1A", "HI"}, {"6P1A", "I"}, {"6P1A", "C1"}, {"2P2", "H2P2"},
                                  {"2P2", "22ERR"}, {"2P2", "22ERRX"}, {"3P3", "H3P3"}, {"2P4A", "24J-U"}}) {
    EXPECT_TRUE(listed.count({base, key})) << base << ": " << key;
  }
  for (const auto& [base, key] : listed) EXPECT_LE(key.size(), 6u) << base << ": " << key;
}

chapters::BaseKeys base_keys(const std::string& name) {
  for (chapters::BaseKeys& base : chapters::reachable_keys()) {
    if (base.text_base_name == name) return base;
  }
  ADD_FAILURE() << "no base " << name;
  return {};
}

// A main number whose last character is 1, 4 or 8 is looked up under its own
// value: the common ones are listed, every other one is a member of the
// family of its role and level, and a key of more than six characters is
// neither. The sample's first person has indicator 1 at B, the second at A.
TEST(ReachableKeys, EveryMainNumberOfTheFamilyIsListedOrAFamilyMember) {
  const chapters::BaseKeys base = base_keys("3P2A");
  std::set<std::string> listed;
  for (const chapters::ReachableKey& key : base.keys) listed.insert(key.key);
  struct Case {
    std::array<const char*, 2> main_numbers;
    std::vector<std::string> looked_up;  // the main-number keys, in order
    std::vector<std::string> listed, members;
  };
  const Case kCases[] = {
      {{" 11", "44"}, {"32MB11", "32NA44"}, {}, {"32MB11", "32NA44"}},
      {{"8", "22"}, {"32MB1", "32NA4"}, {"32MB1", "32NA4"}, {}},
      {{"17/8", "28/1"}, {"32MB17", "32NA28"}, {"32MB17", "32NA28"}, {}},
      {{"123/1", "x1"}, {"32MB123", "32NA0"}, {}, {"32NA0"}},
  };
  const HandOffRecord sample = record::read_record_file(testing_support::sample_record()).record;
  for (const Case& c : kCases) {
    HandOffRecord record = sample;
    record.main_number = {c.main_numbers[0], c.main_numbers[1]};
    const chapters::Explanation e = chapters::explain(record, "06-15-2024");
    std::vector<std::string> looked_up;
    for (const chapters::ChapterExplanation& chapter : e.chapters) {
      if (chapter.code != "3P2") continue;
      for (const report::KeyStep& step : chapter.keys) {
        const auto* lookup = std::get_if<report::KeyLookup>(&step);
        if (!lookup) continue;
        if (lookup->key.compare(0, 3, "32M") == 0 || lookup->key.compare(0, 3, "32N") == 0) {
          looked_up.push_back(lookup->key);
        }
        if (lookup->key.size() <= 6) {
          EXPECT_TRUE(listed.count(lookup->key) || chapters::in_key_family(base, lookup->key)) << lookup->key;
        }
      }
    }
    EXPECT_EQ(c.looked_up, looked_up) << c.main_numbers[0];
    for (const std::string& key : c.looked_up) {
      const bool want_listed = std::find(c.listed.begin(), c.listed.end(), key) != c.listed.end();
      const bool want_member = std::find(c.members.begin(), c.members.end(), key) != c.members.end();
      EXPECT_EQ(want_listed, listed.count(key) == 1) << key;
      EXPECT_EQ(want_member || want_listed, chapters::in_key_family(base, key)) << key;
    }
  }
  // 8 and 22 are looked up as 1 and 4; a number is written without leading
  // zeros; "C" is looked up as "B".
  for (const char* key : {"32MA8", "32NB22", "32MA011", "32MA", "32MC1", "32MAX1", "32QA1", "32MA1X"}) {
    EXPECT_FALSE(chapters::in_key_family(base, key)) << key;
  }
  for (const char* key : {"32PD0", "32NB99", "32MA1", "32PA4"}) EXPECT_TRUE(chapters::in_key_family(base, key)) << key;
  EXPECT_TRUE(base_keys("2P4A").patterns.empty());
}

// `textbase keys` lists each family's pattern in byte order with the keys:
// "32MA<n>" after the listed "32MA4", before "32MB1".
TEST(ReachableKeys, EachFamilyIsListedAsAPatternLineBesidesItsCommonKeys) {
  const chapters::BaseKeys base = base_keys("3P2A");
  ASSERT_EQ(9u, base.patterns.size());
  const std::vector<chapters::ReachableKey> listing = chapters::key_listing(base);
  ASSERT_EQ(base.keys.size() + 9, listing.size());
  std::vector<std::string> around;
  for (std::size_t i = 0; i < listing.size(); ++i) {
    if (listing[i].key != "32MA<n>") continue;
    ASSERT_GT(i, 0u);
    ASSERT_LT(i + 1, listing.size());
    around = {listing[i - 1].key, listing[i + 1].key};
    EXPECT_EQ(
        "chapter 3P2, the first person's main-number passage, indicator 1 at level A, any main number whose last "
        "character is 1, 4 or 8; n is its value, the number it starts with (8 as 1, 22 as 4)",
        listing[i].when);
  }
  EXPECT_EQ((std::vector<std::string>{"32MA4", "32MB1"}), around);
  for (const char* pattern : {"32MB<n>", "32MD<n>", "32NA<n>", "32NB<n>", "32ND<n>", "32PA<n>", "32PB<n>", "32PD<n>"}) {
    EXPECT_TRUE(std::any_of(listing.begin(), listing.end(),
                            [&](const chapters::ReachableKey& key) { return key.key == pattern; }))
        << pattern;
  }
}

}  // namespace

}  // namespace affinity
