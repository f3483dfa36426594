/*
 * Cuts a line into words and the gaps between them, judges from both whether it is letter-spaced,
 * then joins the words accordingly.
 */
#include "base/spaced_title.h"

#include <algorithm>
#include <vector>

namespace affinity::base {

TitleWords title_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::vector<std::size_t> gaps;  // the blanks before each word after the first
  for (std::size_t at = text.find_first_not_of(' '); at != std::string_view::npos;) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    words.push_back(text.substr(at, end - at));
    const std::size_t next = text.find_first_not_of(' ', end);
    // Trailing blanks record no gap, so gaps[i - 1] stands before words[i].
    if (next != std::string_view::npos) gaps.push_back(next - end);
    at = next;
  }
  TitleWords title;
  title.spaced = words.size() > 1;
  for (const std::string_view word : words) title.spaced = title.spaced && word.size() == 1;
  for (const std::size_t gap : gaps) title.spaced = title.spaced && (gap == 1 || gap == 3);
  for (std::size_t i = 0; i < words.size(); ++i) {
    // "A B   C" has gaps 1 and 3 and gives "AB C"; "A  B", with a gap of 2, gives "A B".
    if (i > 0 && (!title.spaced || gaps[i - 1] == 3)) title.words += ' ';
    title.words += words[i];
  }
  return title;
}

}  // namespace affinity::base
