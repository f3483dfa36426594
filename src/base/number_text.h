#pragma once

#include <string_view>

// Numbers arrive as texts such as 7, 13/4 or "11/2".
namespace affinity::base {

// The leading decimal integer after any leading blanks; 0 when there is none.
// "11/2" is 11, " 13/4" is 13, "x" and "" are 0. Digits past what an int holds
// saturate at the largest int.
int number_value(std::string_view text);

// The value of the last character: 0 to 9 for a digit, 0 for anything else or
// an empty text. "11/2" is 2, "13/4" is 4.
int number_digit(std::string_view text);

// The last character of a text as a one-character text, or empty.
std::string_view last_character(std::string_view text);

}  // namespace affinity::base
