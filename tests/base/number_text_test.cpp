/*
 * Checks how text such as "22/4" gives a value, 22, from its leading digits and a digit, 4, from
 * its last character, with 0 for none and the value held at the largest int.
 */
#include "base/number_text.h"

#include <gtest/gtest.h>

namespace affinity {

namespace {

TEST(NumberText, ValueAndDigit) {
  struct Case {
    const char* text;
    int value;
    int digit;
  };
  const Case kCases[] = {
      {"11/2", 11, 2}, {"13/4", 13, 4}, {"7", 7, 7},   {"", 0, 0},     {" 11", 11, 1},
      {"  22/4", 22, 4}, {"x7", 0, 7},  {"19/", 19, 0}, {"abc", 0, 0},  {"-5", 0, 5},
      {"99999999999999", 2147483647, 9},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.value, base::number_value(c.text)) << '"' << c.text << '"';
    EXPECT_EQ(c.digit, base::number_digit(c.text)) << '"' << c.text << '"';
  }
}

}  // namespace

}  // namespace affinity
