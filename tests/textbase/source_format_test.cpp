/*
 * Checks the reading of passage source text into keys and code page 437 lines, the place and
 * wording of its errors, and that format_source writes text which parses back to the same
 * passages. Input is UTF-8, while parsed passages hold one code page 437 byte per character.
 */
#include "textbase/source_format.h"

#include <gtest/gtest.h>

#include "affinity/errors.h"

namespace affinity {

namespace {

using textbase::parse_source;
using textbase::PassageText;

// at() throws on a missing passage, so a short parse fails the test rather than reading out of
// bounds.
std::vector<std::string> lines_of(const textbase::SourceFile& source, std::size_t i) {
  return source.passages.at(i).lines;
}

// A leading byte order mark and either line ending are accepted. A backslash at the start of a
// line is dropped and the rest is kept as text, which lets a line begin with "@", "#" or a
// backslash.
TEST(SourceFormat, PassageLinesStandAsWritten) {
  const std::string text =
      "\xEF\xBB\xBF# a comment before the first passage\r\n"
      "\n"
      "@HI\r\n"
      "INTRODUCTION\r\n"
      "\r\n"
      "@  I  \n"
      "  blanks at both ends  \n"
      "\n"
      "# a comment inside a passage\n"
      "caf\xC3\xA9 \xE2\x95\x94\n"
      "\\@ not a header\n"
      "\\# not a comment\n"
      "\\\\ a backslash\n"
      "   \n"
      "\\\n"
      "\n"
      "@E\n"
      "@LAST\n"
      "no newline at the end";
  const textbase::SourceFile source = parse_source(text, "6P1A.txt");
  ASSERT_EQ(4u, source.passages.size());
  EXPECT_EQ("HI", source.passages[0].key);
  EXPECT_EQ(3, source.passages[0].header_line);
  EXPECT_EQ(std::vector<std::string>{"INTRODUCTION"}, lines_of(source, 0));
  EXPECT_EQ("I", source.passages[1].key);
  // The lone backslash gives the last empty line; the plain empty line after it, before the next
  // header, is dropped.
  const std::vector<std::string> want{"  blanks at both ends  ", "", "caf\x82 \xC9", "@ not a header",
                                      "# not a comment", "\\ a backslash", "   ", ""};
  EXPECT_EQ(want, lines_of(source, 1));
  EXPECT_EQ((std::vector<int>{7, 8, 10, 11, 12, 13, 14, 15}), source.passages[1].line_numbers);
  EXPECT_TRUE(lines_of(source, 2).empty());
  EXPECT_EQ(std::vector<std::string>{"no newline at the end"}, lines_of(source, 3));
}

TEST(SourceFormat, ErrorsNameLineAndColumn) {
  struct Case {
    std::string text;
    std::string want;
  };
  // Columns count from 1 in the source line as written: the escaping backslash is column 1, so the
  // control character after it is reported at 2. A header without a key is reported just past its
  // end, "@" and two blanks giving column 4.
  const Case kCases[] = {
      {"@H2P2\nok\n@ABCDEFG\n", "2P2.txt:3:2: key \"ABCDEFG\" is longer than 6 characters"},
      {"@A\nx\n\n@ A\n", "2P2.txt:4:3: key \"A\" already opens the passage at line 1"},
      {"# intro\nstray text\n@A\n", "2P2.txt:2:1: text before the first passage header (a header is \"@KEY\")"},
      {"@A\nok\nto\tbe\n", "2P2.txt:3:3: a tab cannot be coded in a text base"},
      {"@A\n\\\x01\n", "2P2.txt:2:2: control character U+0001 cannot be coded in a text base"},
      // A character whose code page 437 code is one of the coding's control codes.
      {"@A\nI \xE2\x99\xA5 you\n",
       "2P2.txt:2:3: character \xE2\x99\xA5 (U+2665) cannot be stored: its code page 437 code, 3, is a control "
       "code of the text base coding"},
      {"@\xE2\x99\xA5\n",
       "2P2.txt:1:2: character \xE2\x99\xA5 (U+2665) cannot be stored: its code page 437 code, 3, is a control "
       "code of the text base coding"},
      {"@A\nprice 5\xE2\x82\xAC\n", "2P2.txt:2:8: character U+20AC is not in code page 437"},
      {"@A\nab\xC3\n", "2P2.txt:2:3: not valid UTF-8"},
      {"@A\n@  \n", "2P2.txt:2:4: passage header without a key"},
      {"@A B\n", "2P2.txt:1:3: a key holds no blanks"},
  };
  for (const Case& c : kCases) {
    try {
      parse_source(c.text, "2P2.txt");
      ADD_FAILURE() << "no error for: " << c.want;
    } catch (const InputError& e) {
      // The left side is a std::string, so this compares the characters of the message, not
      // pointers.
      EXPECT_EQ(c.want, e.what());
    }
  }
}

TEST(SourceFormat, FormatParsesBackToTheSamePassages) {
  // These lines would be lost or misread if written plainly: empty lines at either end, and text
  // beginning with "@", "#" or a backslash.
  const std::vector<PassageText> passages = {
      {"HI", {"HEADING"}},
      {"24J-V", {"", "  lead and trail  ", "@at", "#hash", "\\back", "", "middle", "", ""}},
      {"E", {}},
      {"\x82t\xE9", {"caf\x82 \xB0"}},
  };
  const std::string text = textbase::format_source(passages);
  const textbase::SourceFile source = parse_source(text, "x.txt");
  ASSERT_EQ(passages.size(), source.passages.size()) << text;
  for (std::size_t i = 0; i < passages.size(); ++i) {
    EXPECT_EQ(passages[i].key, source.passages[i].key) << i;
    EXPECT_EQ(passages[i].lines, source.passages[i].lines) << text;
  }
}

}  // namespace

}  // namespace affinity
