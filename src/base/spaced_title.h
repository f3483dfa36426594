#pragma once

#include <string>
#include <string_view>

namespace affinity::base {

// A printed line's words. A title spaced out letter by letter, one blank
// between letters and three between words ("P E R S O N A L   D A T A"), is
// its words closed up ("PERSONAL DATA"), and `spaced` says so; any other text
// has the blanks at both ends taken off and its runs of blanks made one.
struct TitleWords {
  std::string words;
  bool spaced = false;
};

TitleWords title_words(std::string_view text);

}  // namespace affinity::base
