#include "chapters/key_scheme.h"

#include <gtest/gtest.h>

namespace affinity {

namespace {

TEST(KeyScheme, EachRowOfAPairKeyTableIsTestedOnceInOrder) {
  // A row sees the key as the rows before it left it, and never again.
  const chapters::KeyRemap kForward[] = {{{"A-B", "A-C"}, "B-B"}, {{"B-B"}, "C-C"}};
  const chapters::KeyRemap kBackward[] = {{{"B-B"}, "C-C"}, {{"A-B"}, "B-B"}};
  EXPECT_EQ("C-C", chapters::remap_key("A-B", kForward));
  EXPECT_EQ("C-C", chapters::remap_key("A-C", kForward));
  EXPECT_EQ("B-B", chapters::remap_key("A-B", kBackward));
  EXPECT_EQ("D-D", chapters::remap_key("D-D", kForward));
}

TEST(KeyScheme, MergeByRank) {
  EXPECT_EQ("ERR", chapters::merge_by_rank("ABC", "", ""));
  EXPECT_EQ("C", chapters::merge_by_rank("ABC", "C", "A"));
  EXPECT_EQ("C", chapters::merge_by_rank("ABC", "A", "C"));
  EXPECT_EQ("B", chapters::merge_by_rank("ABC", "", "B"));
  EXPECT_EQ("ERR", chapters::merge_by_rank("ABC", "D", ""));
}

TEST(KeyScheme, Keys) {
  EXPECT_EQ("22N", chapters::person_key("22", "N", 0));
  EXPECT_EQ("22JX", chapters::person_key("22", "J", 1));
  EXPECT_EQ("22ERRX", chapters::person_key("22", "ERR", 1));
  EXPECT_EQ("22ERR-T", chapters::pair_key("22", "ERR", "T"));
}

}  // namespace

}  // namespace affinity
