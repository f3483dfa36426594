#include <gtest/gtest.h>

#include <string>

#include "affinity/shown_text.h"

namespace affinity {

namespace {

TEST(ShownText, ControlCharactersAsJsonWritesThemAndOtherTextAsItIs) {
  struct Case {
    std::string text;
    // When set, \n stays a line end, but \r is still written out.
    bool keep_line_ends;
    std::string shown;
  };
  const Case kCases[] = {
      {"plain \xc3\x89MILE \xe2\x99\xa5 \\u001b", false, "plain \xc3\x89MILE \xe2\x99\xa5 \\u001b"},
      {"\x1b[2J\x1b]0;PWNED\x07", false, "\\u001b[2J\\u001b]0;PWNED\\u0007"},
      {std::string("P\0x", 3), false, "P\\u0000x"},
      {"a\nb\r\tc\x7f", false, "a\\u000ab\\u000d\\u0009c\\u007f"},
      {"a\nb\r\n", true, "a\nb\\u000d\n"},
      {"C1 \xc2\x9b and \xc2\xa0", false, "C1 \\u009b and \xc2\xa0"},
      {"not UTF-8: \x9b\xff\xc3", false, "not UTF-8: \\x9b\\xff\\xc3"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.shown, shown_text(c.text, c.keep_line_ends)) << c.shown;
    // Showing a shown text again must change nothing, so backslashes are not themselves escaped.
    EXPECT_EQ(c.shown, shown_text(c.shown, c.keep_line_ends)) << "shown twice: " << c.shown;
  }
}

}  // namespace

}  // namespace affinity
