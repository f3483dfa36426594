/*
 * Reads a decimal number from the front or the last digit from the back of a text, without
 * throwing or allocating.
 */
#include "base/number_text.h"

#include <limits>

namespace affinity::base {

int number_value(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  constexpr int kMax = std::numeric_limits<int>::max();
  int value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    const int digit = text[pos] - '0';
    // The test comes before the multiplication, so value never overflows; once it is kMax, further
    // digits leave it there.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return value;
}

int number_digit(std::string_view text) {
  if (text.empty()) return 0;
  const char last = text.back();
  return last >= '0' && last <= '9' ? last - '0' : 0;
}

std::string_view last_character(std::string_view text) {
  return text.empty() ? text : text.substr(text.size() - 1);
}

}  // namespace affinity::base
