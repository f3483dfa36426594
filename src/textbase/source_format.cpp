/*
 * Converts between the UTF-8 source form of a text base and passages of CP437 lines. parse_source
 * takes one line at a time, converts it, and treats it as a comment, a header that opens a
 * passage, or text for the passage opened last; the first bad line throws InputError with its
 * place. format_source writes the same form, putting a backslash before lines that would otherwise
 * be read as something else. The two share one rule: plain empty lines at a passage's end are
 * separators, escaped ones are text.
 */
#include "textbase/source_format.h"

#include <cstdio>
#include <map>

#include "base/cp437.h"
#include "affinity/errors.h"
#include "textbase/text_base.h"

namespace affinity::textbase {
namespace {

constexpr char kHeader = '@';
constexpr char kComment = '#';
constexpr char kEscape = '\\';

std::string place(const std::string& name, int line, std::size_t column) {
  return name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
}

std::string describe(char32_t code_point) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(code_point));
  return buffer;
}

// The line in CP437, or an error at the offending character's column.
std::string to_cp437(std::string_view utf8, const std::string& name, int line) {
  std::size_t bad = 0;
  const auto bytes = base::utf8_to_cp437(utf8, &bad);
  if (bytes) return *bytes;
  // Find the character at index `bad` to say what it is.
  std::size_t pos = 0;
  // `bad` counts characters, not bytes, so they are stepped over one by one: for "é€" it is 1, pos
  // ends at byte 2 and the error gives column 2.
  for (std::size_t i = 0; i < bad && pos < utf8.size(); ++i) base::next_utf8(utf8, pos);
  std::size_t at = pos;
  const auto code_point = base::next_utf8(utf8, at);
  if (!code_point) throw InputError(place(name, line, bad + 1) + "not valid UTF-8");
  throw InputError(place(name, line, bad + 1) + "character " + describe(*code_point) +
                            " is not in code page 437");
}

// Control characters cannot stand in coded text: their codes mean other things.
// `written` is the source line as the author wrote it (UTF-8), `text` its
// CP437 form from `first_column` on: a character such as a heart (U+2665), whose code page
// 437 code is a control code, is named as it was typed.
void require_codable(std::string_view text, std::string_view written, const std::string& name, int line,
                     std::size_t first_column) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 32) continue;
    const std::size_t column = first_column + i;
    std::size_t pos = 0;
    // Each CP437 byte stands for one typed character, so `column` also counts in `written`: for a
    // backslash, "a" and a heart, first_column is 2 and i is 1, so column is 3 and two characters
    // are skipped.
    for (std::size_t c = 1; c < column && pos < written.size(); ++c) base::next_utf8(written, pos);
    const std::size_t typed_at = pos;
    const auto typed = base::next_utf8(written, pos);
    std::string what;
    if (byte == '\t') {
      what = "a tab cannot be coded in a text base";
    } else if (typed && *typed >= 32) {
      what = "character " + std::string(written.substr(typed_at, pos - typed_at)) + " (" + describe(*typed) +
             ") cannot be stored: its code page 437 code, " + std::to_string(byte) +
             ", is a control code of the text base coding";
    } else {
      what = "control character " + describe(typed ? *typed : base::cp437_to_unicode(byte)) +
             " cannot be coded in a text base";
    }
    throw InputError(place(name, line, column) + what);
  }
}

}  // namespace

SourceFile parse_source(std::string_view utf8, const std::string& name) {
  SourceFile source;
  source.name = name;
  // A byte order mark left in place would hide the "@" of a header on the first line.
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);

  std::map<std::string, int> key_lines;
  std::vector<bool> plain_empty;  // per line of the open passage: an unescaped empty line
  // Drops the plain empty lines at the end of the open passage, stopping at the first text or
  // escaped line. plain_empty, lines and line_numbers have one element per line and must shrink
  // together.
  auto close_passage = [&] {
    if (source.passages.empty()) return;
    SourcePassage& passage = source.passages.back();
    while (!plain_empty.empty() && plain_empty.back()) {
      plain_empty.pop_back();
      passage.lines.pop_back();
      passage.line_numbers.pop_back();
    }
    plain_empty.clear();
  };

  int line_number = 0;
  std::size_t start = 0;
  while (start < utf8.size()) {
    std::size_t end = utf8.find('\n', start);
    // Taken before `end` moves back over a CR, so the next line still starts after the LF.
    const std::size_t next = end == std::string_view::npos ? utf8.size() : end + 1;
    if (end == std::string_view::npos) end = utf8.size();
    if (end > start && utf8[end - 1] == '\r') --end;
    ++line_number;
    const std::string_view written = utf8.substr(start, end - start);
    // Comment lines are converted too, so a character outside the code page is an error even
    // there.
    const std::string line = to_cp437(written, name, line_number);
    start = next;

    if (!line.empty() && line[0] == kComment) continue;
    if (!line.empty() && line[0] == kHeader) {
      // Must run before the new passage is added, because it trims the last one in the list.
      close_passage();
      std::size_t key_start = 1;
      while (key_start < line.size() && line[key_start] == ' ') ++key_start;
      std::size_t key_end = key_start;
      while (key_end < line.size() && line[key_end] != ' ') ++key_end;
      const std::string key = line.substr(key_start, key_end - key_start);
      // Columns count from 1: in "@ AB" key_start is 2 and the column is 3.
      const std::size_t column = key_start + 1;
      if (key.empty()) throw InputError(place(name, line_number, column) + "passage header without a key");
      if (line.find_first_not_of(' ', key_end) != std::string::npos) {
        throw InputError(place(name, line_number, key_end + 1) + "a key holds no blanks");
      }
      // Only a space ends a key, so a tab is still part of it here and is refused.
      require_codable(key, written, name, line_number, column);
      const std::string shown = "key \"" + base::cp437_to_utf8(key) + "\"";
      if (key.size() > static_cast<std::size_t>(kKeyWidth)) {
        throw InputError(place(name, line_number, column) + shown + " is longer than " +
                                  std::to_string(kKeyWidth) + " characters");
      }
      // A repeated key leaves the first line number in the map, which the error then names. Keys
      // are compared byte by byte, so case matters.
      const auto [it, fresh] = key_lines.emplace(key, line_number);
      if (!fresh) {
        throw InputError(place(name, line_number, column) + shown +
                                  " already opens the passage at line " + std::to_string(it->second));
      }
      source.passages.push_back(SourcePassage{key, line_number, {}, {}});
      continue;
    }

    const bool escaped = !line.empty() && line[0] == kEscape;
    // One backslash is taken off, so two at the start leave one, and a backslash alone becomes an
    // empty line that is kept.
    const std::string text = escaped ? line.substr(1) : line;
    if (source.passages.empty()) {
      // Empty lines may stand before the first header, but an escaped empty line counts as text
      // and is an error.
      if (text.empty() && !escaped) continue;
      throw InputError(place(name, line_number, 1) +
                                "text before the first passage header (a header is \"@KEY\")");
    }
    // The text starts at column 2 when a backslash fills column 1.
    require_codable(text, written, name, line_number, escaped ? 2 : 1);
    SourcePassage& passage = source.passages.back();
    passage.lines.push_back(text);
    passage.line_numbers.push_back(line_number);
    plain_empty.push_back(!escaped && text.empty());
  }
  // The last passage has no header after it to close it.
  close_passage();
  return source;
}

std::string format_source(const std::vector<PassageText>& passages) {
  std::string out;
  bool first = true;
  for (const PassageText& passage : passages) {
    // This separator is a plain empty line, which parsing drops from the end of the passage before
    // it.
    if (!first) out += '\n';
    first = false;
    out += kHeader;
    out += base::cp437_to_utf8(passage.key);
    out += '\n';
    // Empty lines from here to the end would read as separators.
    std::size_t trailing_empty = passage.lines.size();
    while (trailing_empty > 0 && passage.lines[trailing_empty - 1].empty()) --trailing_empty;
    for (std::size_t i = 0; i < passage.lines.size(); ++i) {
      const std::string& line = passage.lines[i];
      // For the lines "a", "", "b", "" trailing_empty is 3: the second is written bare and the
      // fourth as a backslash, so both are read back.
      const bool escape = i >= trailing_empty ||
                          (!line.empty() && (line[0] == kHeader || line[0] == kComment || line[0] == kEscape));
      if (escape) out += kEscape;
      out += base::cp437_to_utf8(line);
      out += '\n';
    }
  }
  return out;
}

}  // namespace affinity::textbase
