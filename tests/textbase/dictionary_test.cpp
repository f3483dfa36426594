#include "textbase/dictionary.h"

#include <gtest/gtest.h>

#include "affinity/errors.h"

namespace affinity {

namespace {

TEST(Dictionary, EntriesAreWholeLines) {
  const textbase::Dictionary d = textbase::parse_dictionary(
      "\n\n, and \r\n  your\n\r\nlast", "WORDS.TXT");
  EXPECT_EQ((textbase::Dictionary{"", "", ", and ", "  your", "", "last"}), d);
  EXPECT_TRUE(textbase::parse_dictionary("", "WORDS.TXT").empty());
  EXPECT_EQ(textbase::Dictionary{"a\rb"}, textbase::parse_dictionary("a\rb\n", "WORDS.TXT"));
}

TEST(Dictionary, RoomForEntries0To2137) {
  std::string full;
  for (int i = 0; i < 2138; ++i) full += "w\n";
  EXPECT_EQ(2138u, textbase::parse_dictionary(full, "WORDS.TXT").size());
  try {
    textbase::parse_dictionary(full + "extra", "tb/WORDS.TXT");
    ADD_FAILURE() << "2139 entries accepted";
  } catch (const InputError& e) {
    EXPECT_STREQ("tb/WORDS.TXT: line 2139: more than 2138 entries", e.what());
  }
  EXPECT_THROW(textbase::load_dictionary("/nonexistent/WORDS.TXT"), InputError);
}

}  // namespace

}  // namespace affinity
