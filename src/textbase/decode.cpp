#include "textbase/decode.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "textbase/format.h"
#include "textbase/text_base.h"

namespace affinity::textbase {
namespace {

// The entry a code refers to; a code past the last entry gives an empty word.
std::string_view entry_text(const Dictionary& dictionary, int entry) {
  if (entry < 0 || static_cast<std::size_t>(entry) >= dictionary.size()) return {};
  return dictionary[static_cast<std::size_t>(entry)];
}

// The capital of a lower-case letter, as the case codes make it: the
// character's code less 32 (whatever the character).
char capital_of(char c) { return static_cast<char>(static_cast<unsigned char>(c) - 32); }

struct LineResult {
  std::string text;
  int end = 0;  // position of the end-of-line code, else of the last code read
};

// Decodes one line from `byte_at(position)` (position from 1 up; nothing past
// the end of the source). Every byte read is passed to `on_byte`. A line that
// runs into the end of its source ends there.
template <typename ByteAt, typename OnByte>
LineResult decode_codes(ByteAt byte_at, OnByte on_byte, int start, const Dictionary& dictionary) {
  LineResult line;
  line.text.reserve(96);
  bool pending_space = false;  // a dictionary word leaves a space for the text after it
  bool capitalise = false;
  bool capitals = false;
  line.end = start;
  for (int position = start;; ++position) {
    const std::optional<unsigned char> code = byte_at(position);
    if (!code) break;
    on_byte(*code);
    line.end = position;
    if (*code == kEndOfLine) break;

    if (*code == kCapitalise) {
      capitalise = true;
    } else if (*code == kCapitals) {
      capitals = true;
    } else if (*code < kFirstPiece) {
      // no meaning
    } else if (*code < kFirstCharacter) {
      const std::string_view piece = entry_text(dictionary, *code);
      if (pending_space && !(!piece.empty() && (piece[0] == '.' || piece[0] == ','))) line.text += ' ';
      line.text += piece;
      pending_space = false;
    } else if (*code < kFirstOneByteWord) {
      if (pending_space && !drops_separator(*code)) line.text += ' ';
      line.text += static_cast<char>(*code);
      pending_space = false;
    } else {
      int entry = 0;
      if (*code < kFirstTwoByteWord) {
        entry = one_byte_entry(*code);
      } else {
        const std::optional<unsigned char> second = byte_at(position + 1);
        if (!second) break;
        ++position;
        on_byte(*second);
        line.end = position;
        entry = two_byte_entry(*code, *second);
      }
      if (pending_space) line.text += ' ';
      const std::size_t word_start = line.text.size();
      line.text += entry_text(dictionary, entry);
      if (capitalise && word_start < line.text.size()) line.text[word_start] = capital_of(line.text[word_start]);
      if (capitals) {
        for (std::size_t i = word_start; i < line.text.size(); ++i) line.text[i] = capital_of(line.text[i]);
      }
      capitalise = false;
      capitals = false;
      pending_space = true;
    }
  }
  return line;
}

auto string_source(std::string_view coded) {
  return [coded](int position) -> std::optional<unsigned char> {
    if (position < 1 || static_cast<std::size_t>(position) > coded.size()) return std::nullopt;
    return static_cast<unsigned char>(coded[static_cast<std::size_t>(position - 1)]);
  };
}

}  // namespace

bool drops_separator(unsigned char c) {
  switch (c) {
    case '!': case '?': case '-': case '.': case ',': case ';': case ':': case ')':
      return true;
    default:
      return false;
  }
}

std::string apply_case_code(std::string word, int case_code) {
  if (case_code == kCapitalise && !word.empty()) word[0] = capital_of(word[0]);
  if (case_code == kCapitals) {
    for (char& c : word) c = capital_of(c);
  }
  return word;
}

DecodedLine decode_line(TextBase& text_base, int record, const Dictionary& dictionary) {
  DecodedLine line;
  decode_line(text_base, record, dictionary, line);
  return line;
}

void decode_line(TextBase& text_base, int record, const Dictionary& dictionary, DecodedLine& line) {
  const std::string_view text = text_base.text();
  // The bytes read are those from `record` on, one after another.
  std::size_t bytes_read = 0;
  LineResult result = decode_codes(string_source(text), [&](unsigned char) { ++bytes_read; }, record, dictionary);
  line.coded.clear();
  if (bytes_read > 0) line.coded.assign(text.substr(static_cast<std::size_t>(record - 1), bytes_read));
  line.text = std::move(result.text);
  line.end_record = result.end;
}

std::string decode_coded(std::string_view coded, const Dictionary& dictionary) {
  return decode_codes(string_source(coded), [](unsigned char) {}, 1, dictionary).text;
}

std::string decode_raw_line(std::string_view coded, const Dictionary& dictionary,
                            const PlaceholderValues& values, int name_set_offset) {
  return fill_placeholders(decode_coded(coded, dictionary), values, name_set_offset);
}

std::vector<std::string> passage_lines(TextBase& text_base, const PassageRange& range,
                                       const Dictionary& dictionary) {
  std::vector<std::string> lines;
  for_each_passage_line(text_base, range, dictionary,
                        [&](DecodedLine&& line) { lines.push_back(std::move(line.text)); });
  return lines;
}

std::string fill_placeholders(std::string_view line, const PlaceholderValues& values,
                              int name_set_offset) {
  std::string filled(line);
  std::size_t search = 0;
  for (;;) {
    const std::size_t slash = filled.find(kPlaceholderMark, search);
    if (slash == std::string::npos) break;
    const bool digit = slash + 1 < filled.size() && filled[slash + 1] >= '0' && filled[slash + 1] <= '9';
    const int d = digit ? filled[slash + 1] - '0' : -1;
    const int value_index = name_set_offset + d - 1;
    // A "/" that names no entry of the values stays as it stands.
    if (!digit || value_index < 0 || value_index >= static_cast<int>(values.size())) {
      search = slash + 1;
      continue;
    }
    const std::size_t width = placeholder_width(d);
    const std::string& value = values[static_cast<std::size_t>(value_index)];
    filled.replace(slash, std::min(width, filled.size() - slash), value);
    if (slash >= kLastFillStart) break;
    // Go on after the inserted name, so a name holding "/" is not filled again.
    search = slash + value.size();
  }
  return filled;
}

JoinedLine join_line(LineJoin& join, std::string text) {
  JoinedLine line;
  if (join.pending) {
    line.joined = true;
    line.held_size = join.held.size();
    text = join.held + text;
    if (text.size() > kScreenLineWidth) {
      text.resize(kScreenLineWidth);
      line.cut = true;
    }
  }
  join.pending = !text.empty() && text[0] == kJoinMark;
  if (join.pending) {
    join.held = text.substr(1);
    line.held = true;
  }
  line.text = std::move(text);
  return line;
}

}  // namespace affinity::textbase
