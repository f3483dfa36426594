#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textbase/dictionary.h"
#include "textbase/text_base.h"

namespace affinity::textbase {

using PlaceholderValues = std::array<std::string, 8>;

// A line decoded from <base>.NTX.
struct DecodedLine {
  std::string text;   // decoded, placeholders not yet filled
  std::string coded;  // every byte read for this line, its end-of-line byte included
  int end_record = 0; // byte record of the line's end-of-line byte
};

// Decodes the line that begins at byte record `record` of the current base.
DecodedLine decode_line(TextBase& text_base, int record, const Dictionary& dictionary);
// The same into `line`, whose buffers are taken again where they are left.
void decode_line(TextBase& text_base, int record, const Dictionary& dictionary, DecodedLine& line);

// Calls on_line(DecodedLine&&) for each line of the passage `range` of the
// current base, in order, placeholders not yet filled: the first line starts
// at the passage's first byte record, each next one a record past the
// end-of-line byte of the one before, while that is not past the passage's
// last byte record. A line with nothing to read (the index points past the
// end of the text file) ends the passage.
template <typename OnLine>
void for_each_passage_line(TextBase& text_base, const PassageRange& range, const Dictionary& dictionary,
                           OnLine on_line) {
  int record = range.first_record;
  DecodedLine line;  // one for all, so that each line's bytes go where the last one's went
  while (record <= range.last_record) {
    decode_line(text_base, record, dictionary, line);
    if (line.coded.empty()) break;
    record = std::max(record, line.end_record) + 1;
    on_line(std::move(line));
  }
}

// The texts of a passage's lines, as for_each_passage_line gives them.
std::vector<std::string> passage_lines(TextBase& text_base, const PassageRange& range,
                                       const Dictionary& dictionary);

// Decodes a stored coded line and fills its placeholders, as the screen pager
// does when a page is shown again.
std::string decode_raw_line(std::string_view coded, const Dictionary& dictionary,
                            const PlaceholderValues& values, int name_set_offset);

// Decodes coded bytes up to their end-of-line byte (or their end) without
// filling placeholders.
std::string decode_coded(std::string_view coded, const Dictionary& dictionary);

// The characters that attach to the text before them: coded as themselves,
// they drop the space a dictionary word leaves pending.
bool drops_separator(unsigned char c);

// The case codes' change to a word: 1 lowers the first character's code by
// 32, 2 every character's.
std::string apply_case_code(std::string word, int case_code);

// Replaces the "/" placeholders of a decoded line with names.
std::string fill_placeholders(std::string_view line, const PlaceholderValues& values,
                              int name_set_offset);

// The joining of passage lines, which carries over from one passage to the
// next: a line whose text begins with kJoinMark is held, without the mark,
// and put before the next line's text; the joined text is cut to
// kScreenLineWidth.
struct LineJoin {
  std::string held;
  bool pending = false;  // a held text waits for the next line
};

struct JoinedLine {
  std::string text;           // the line as shown, the held text before it
  bool held = false;          // the line is held for the next: nothing is shown for it
  bool joined = false;        // a held text was put before it
  std::size_t held_size = 0;  // the characters put before it
  bool cut = false;           // the joined text passed kScreenLineWidth and was cut there
};

// Takes the next line's text into `join`.
JoinedLine join_line(LineJoin& join, std::string text);

}  // namespace affinity::textbase
