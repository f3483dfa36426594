/*
 * Turns UTF-8 into text in which control characters and undecodable bytes show as escapes, copying
 * everything else unchanged.
 */
#include "affinity/shown_text.h"

#include <cstdio>

#include "base/cp437.h"

namespace affinity {

std::string shown_text(std::string_view utf8, bool keep_line_ends) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    const std::optional<char32_t> code = base::next_utf8(utf8, pos);
    char written[8];
    if (!code) {
      std::snprintf(written, sizeof written, "\\x%02x", static_cast<unsigned char>(utf8[start]));
      out += written;
      // Going on one byte after the start guarantees progress and gives each following byte its
      // own chance to decode.
      pos = start + 1;
    } else if ((*code < 0x20 && !(keep_line_ends && *code == '\n')) || (*code >= 0x7F && *code <= 0x9F)) {
      std::snprintf(written, sizeof written, "\\u%04x", static_cast<unsigned>(*code));
      out += written;
    } else {
      out.append(utf8.substr(start, pos - start));
    }
  }
  return out;
}

}  // namespace affinity
