#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "textbase/dictionary.h"

namespace affinity::textbase {

class TextBase;

using PlaceholderValues = std::array<std::string, 8>;

// A line decoded from <base>.NTX.
struct DecodedLine {
  std::string text;      // decoded, placeholders not yet filled
  std::string raw_line;  // marker + every byte read for this line, its 0 included
  int end_record = 0;    // byte record of the line's end-of-line byte
};

// Decodes the line that begins at byte record `record` of the current base.
// `marker` is '#', '&' (highlighted) or '~' (swapped names).
DecodedLine decode_line(TextBase& text_base, int record, const Dictionary& dictionary, char marker);

struct IndexEntry;

// The lines of a passage of the current base, decoded line by line as the
// report reads them, placeholders not yet filled.
std::vector<std::string> passage_lines(TextBase& text_base, const IndexEntry& entry, const Dictionary& dictionary);

// Decodes a stored raw line (without its marker) and fills its placeholders,
// as the screen pager does when a page is shown again.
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

}  // namespace affinity::textbase
