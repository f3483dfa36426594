#pragma once

#include <string>
#include <string_view>
#include <vector>

// Text base sources: one UTF-8 file per base, passages as people write them.
//
//   # a comment (a line beginning with "#")
//   @HI
//   INTRODUCTION
//
//   @I
//   Dear /1xxxxxx,
//   \@ a passage line beginning with "@", "#" or "\" is written after a "\"
//
// A line "@KEY" opens a passage; the lines after it are its lines exactly as
// they will read, blanks at start and end kept. Empty lines at the end of a
// passage only separate it from the next; an empty last line is written "\".
namespace affinity::textbase {

struct SourcePassage {
  std::string key;                 // CP437
  int header_line = 0;             // line number of "@KEY" in the source, from 1
  std::vector<std::string> lines;  // CP437
  std::vector<int> line_numbers;   // source line of each passage line
};

struct SourceFile {
  std::string name;                     // used in errors
  std::vector<SourcePassage> passages;  // in the order of the file
};

// Parses a source. Throws InputError "name:line:column: ..." for a
// header without a key or with a key longer than 6 characters or used twice,
// text before the first header, invalid UTF-8, a character CP437 lacks or one
// the coding cannot carry (a control character such as a tab).
SourceFile parse_source(std::string_view utf8, const std::string& name);

// The source form of passages (key, lines), in the given order; parsing it
// gives the same keys and lines.
struct PassageText {
  std::string key;                 // CP437
  std::vector<std::string> lines;  // CP437
};
std::string format_source(const std::vector<PassageText>& passages);

}  // namespace affinity::textbase
