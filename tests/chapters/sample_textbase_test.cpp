// Every key the report can look up is held by the sample text base built with
// the program. The keys are those `affinity textbase keys` lists, enumerated
// from the chapters' own key building and tables over every letter each
// classification can give.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "chapters/reachable_keys.h"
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

}  // namespace

}  // namespace affinity
