/*
 * Checks how lookup keys are made from letters: a pair key rewritten through an ordered table, two
 * letters merged by rank, and the person, shared and pair keys of a chapter. The first two tests
 * bring their own small tables and rank strings, while the last uses the real chapter rows, so
 * changing a row's prefix, mark or rewrites can break it.
 */
#include "chapters/key_scheme.h"

#include <gtest/gtest.h>

#include <string>

#include "chapters/chapters.h"

namespace affinity {

namespace {

TEST(KeyScheme, EachRowOfAPairKeyTableIsTestedOnceInOrder) {
  // A row sees the key as the rows before it left it, and never again.
  const chapters::KeyRemap kForward[] = {{{"A-B", "A-C"}, "B-B"}, {{"B-B"}, "C-C"}};
  // A-B misses the first row, becomes B-B at the second and stays so, since the first row is not
  // tried again.
  const chapters::KeyRemap kBackward[] = {{{"B-B"}, "C-C"}, {{"A-B"}, "B-B"}};
  EXPECT_EQ("C-C", chapters::remap_key("A-B", kForward));
  EXPECT_EQ("C-C", chapters::remap_key("A-C", kForward));
  EXPECT_EQ("B-B", chapters::remap_key("A-B", kBackward));
  EXPECT_EQ("D-D", chapters::remap_key("D-D", kForward));
}

// The letter further right in the rank string wins from either argument, an empty one loses to a
// listed one, and ERR results when neither is listed.
TEST(KeyScheme, MergeByRank) {
  EXPECT_EQ("ERR", chapters::merge_by_rank("ABC", "", ""));
  EXPECT_EQ("C", chapters::merge_by_rank("ABC", "C", "A"));
  EXPECT_EQ("C", chapters::merge_by_rank("ABC", "A", "C"));
  EXPECT_EQ("B", chapters::merge_by_rank("ABC", "", "B"));
  EXPECT_EQ("ERR", chapters::merge_by_rank("ABC", "D", ""));
}

// The keys a chapter's row builds: the second person's mark, the passage of
// both persons, and the pair key as the row rewrites it.
TEST(KeyScheme, KeysOfAChaptersRow) {
  using Build = std::string (*)(const chapters::Chapter&);
  struct Case {
    const char* code;
    // A plain function pointer is enough because the lambdas below capture nothing.
    Build build;
    const char* want;
  };
  const Case kCases[] = {
      {"2P2", [](const chapters::Chapter& c) { return c.person_key("N", 0); }, "22N"},
      {"2P2", [](const chapters::Chapter& c) { return c.person_key("J", 1); }, "22JX"},
      {"2P2", [](const chapters::Chapter& c) { return c.person_key("ERR", 1); }, "22ERRX"},
      {"2P2", [](const chapters::Chapter& c) { return c.pair_key("ERR", "T"); }, "22ERR-T"},
      {"3P2", [](const chapters::Chapter& c) { return c.person_key("J", 1); }, "32J"},
      {"3P2", [](const chapters::Chapter& c) { return c.both_persons_key("T"); }, "32TT"},
      {"3P2", [](const chapters::Chapter& c) { return c.pair_key("T", "T"); }, "32V-V"},
      {"3P2", [](const chapters::Chapter& c) { return c.pair_key("J", "T"); }, "32J-V"},
      {"6P1", [](const chapters::Chapter& c) { return c.pair_key("E", "S"); }, "61E-J"},
      {"2P1", [](const chapters::Chapter& c) { return c.pair_key("L", "W"); }, "21L-V"},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.want, c.build(chapters::chapter(c.code))) << c.code << " " << c.want;
  EXPECT_EQ("22ERR-T", chapters::pair_key("22", "ERR", "T"));
}

}  // namespace

}  // namespace affinity
