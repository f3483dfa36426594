/*
 * Tests the way from stored bytes to readable text, with a table of cases for most steps: codes
 * become words through a dictionary, lines are read from a file by record number, a record range
 * becomes a list of lines, a line starting with X is put before the next one, and slash
 * placeholders give way to names. The decoding tests share one small dictionary, so its entry
 * positions and the code bytes in the cases must change together. The file-based tests also share
 * a fixture that writes its own text base, while joining carries state from one line to the next.
 */
#include "textbase/decode.h"

#include <gtest/gtest.h>

#include "support/program.h"
#include "textbase/fixture.h"
#include "textbase/text_base.h"

namespace affinity {

namespace {

using textbase::Dictionary;
using textbase::PlaceholderValues;
using textbase_fixture::bytes;

// Codes 128 to 191 pick the entry at code minus 96, so 128 gives entry 32 and 191 gives entry 95.
// Entries 10 and 95 are left empty on purpose for the cases: filling either one changes the
// expected texts.
std::vector<std::string> small_entries() {
  std::vector<std::string> d(97);
  d[8] = ", and";
  d[9] = ". ";
  d[32] = "your";
  d[33] = "life";
  d[34] = "don't";
  // The first entry a two-byte code reaches: bytes 192, 64 give 96 + (192 - 192) * 64 + (64 & 63)
  // = 96.
  d[96] = "path";
  return d;
}

Dictionary small_dictionary() { return Dictionary(small_entries()); }

// A word brings one space after it, which a joining piece or separating character takes away and
// the end of the line removes once. So 128, 191, 0 gives "your " with a space left: the empty word
// added a second one and only that is cut. The same empty word also uses up a waiting case flag.
TEST(DecodeLine, CodesToText) {
  struct Case {
    const char* name;
    // Held as std::string because the coded bytes include 0, which would end a C string early.
    std::string coded;
    std::string want;
  };
  const Case kCases[] = {
      {"capitalise", bytes({1, 128, 129, 0}), "Your life"},
      {"joining piece", bytes({128, 8, 129, 0}), "your, andlife"},
      {"capitals and full stop", bytes({2, 129, 46, 0}), "LIFE."},
      {"parentheses", bytes({128, 40, 129, 41, 0}), "your (life)"},
      {"two-byte word", bytes({192, 64, 0}), "path"},
      {"two-byte word, top bits of b2 ignored", bytes({192, 128, 0}), "path"},
      {"case flag waits over a character", bytes({1, 46, 128, 0}), ".Your"},
      {"empty line", bytes({0}), ""},
      {"codes 3 to 7 skipped", bytes({3, 4, 128, 5, 6, 7, 129, 0}), "your life"},
      {"every separating character", bytes({128, '!', 128, '?', 128, '-', 128, ';', 128, ':', 0}),
       "your!your?your-your;your:"},
      {"other characters keep the space", bytes({128, '"', 128, '/', 0}), "your \"your /"},
      {"piece without stop or comma keeps the space", bytes({128, 10, 129, 0}), "your life"},
      {"piece '. ' drops the space", bytes({129, 9, 1, 128, 0}), "life. Your"},
      {"flags do not reach past the next word", bytes({2, 128, 128, 0}), "YOUR your"},
      {"capitals lower every character by 32", bytes({2, 130, 0}), std::string("DON") + '\x07' + "T"},
      {"case codes on literal characters do nothing", bytes({2, 'a', 0}), "a"},
      {"no trailing space", bytes({128, 129, 0}), "your life"},
      {"stops at the end-of-line byte", bytes({128, 0, 129, 0}), "your"},
      // A code past the dictionary gives an empty word: 96 + 63 * 64 + 63 = 4191.
      {"two-byte code past the dictionary", bytes({128, 255, 255, 129, 0}), "your  life"},
      {"one-byte code past a short dictionary", bytes({128, 191, 0}), "your "},
      {"capitalised empty word", bytes({1, 191, 128, 0}), " your"},
      {"ends without its end-of-line byte", bytes({128, 129}), "your life"},
      {"two-byte word cut off", bytes({128, 192}), "your"},
  };
  const Dictionary dictionary = small_dictionary();
  for (const Case& c : kCases) {
    EXPECT_EQ(c.want, textbase::decode_coded(c.coded, dictionary)) << c.name;
  }
}

// One record is one byte of the NTX file, counted from 1, so the ten bytes written here are
// records 1 to 10.
class DecodeFromFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Lines: [1-4] "Your life", [5] empty, [6-8] "path"; the last line runs
    // into the end of the file without its end-of-line byte.
    testing_support::write_file(dir_ / "2P2.NTX", bytes({1, 128, 129, 0, 0, 192, 64, 0, 128, 193}));
    // Passage A covers records 1 to 8 only; records 9 and 10 lie outside it and are reached by
    // asking for them directly.
    testing_support::write_file(dir_ / "2P2.INX", textbase_fixture::index_file({{"A", 1, 8}}));
    ASSERT_TRUE(base_.find_passage("2P2", "A"));
  }
  testing_support::TempDir dir_;
  // Must stay below dir_, since members are initialised in declaration order and this one takes
  // its path. It is built before SetUp writes the files, so the folder is still empty at that
  // point.
  textbase::TextBase base_{dir_.path()};
  Dictionary dictionary_ = small_dictionary();
};

TEST_F(DecodeFromFile, CodedLineAndEndRecord) {
  struct Case {
    int record;
    std::string text;
    std::string coded;
    // The record of the line's last byte, its end-of-line byte if it has one; with nothing to
    // read, the record asked for comes back unchanged.
    int end_record;
  };
  // Starting at record 2 skips the capitalise code in record 1, so the same line comes out as
  // "your life".
  const Case kCases[] = {
      {1, "Your life", bytes({1, 128, 129, 0}), 4},
      {5, "", bytes({0}), 5},
      {6, "path", bytes({192, 64, 0}), 8},
      {2, "your life", bytes({128, 129, 0}), 4},
      // Runs into the end of the file: ends there, its first byte of a two-byte word unread.
      {9, "your", bytes({128, 193}), 10},
      // Nothing to read: below record 1 or past the end.
      {0, "", "", 0},
      {-7, "", "", -7},
      {11, "", "", 11},
  };
  for (const Case& c : kCases) {
    const textbase::DecodedLine line = textbase::decode_line(base_, c.record, dictionary_);
    EXPECT_EQ(c.text, line.text) << "record " << c.record;
    EXPECT_EQ(c.coded, line.coded) << "record " << c.record;
    EXPECT_EQ(c.end_record, line.end_record) << "record " << c.record;
  }
}

TEST_F(DecodeFromFile, APassageIsItsLinesFromItsFirstRecordToItsLast) {
  struct Case {
    textbase::PassageRange range;
    std::vector<std::string> want;
  };
  // The next line starts one past the end record of the line before. Range 4 to 8 therefore gives
  // two empty lines, from the end-of-line bytes at 4 and 5, and then "path" from 6.
  const Case kCases[] = {
      {{1, 8}, {"Your life", "", "path"}},
      {{4, 8}, {"", "", "path"}},
      // A line ends at its own end-of-line byte, past the last record or not.
      {{1, 3}, {"Your life"}},
      {{6, 6}, {"path"}},
      // The last line runs into the end of the file; nothing to read after it.
      {{9, 10}, {"your"}},
      {{9, 40}, {"your"}},
      {{4, 3}, {}},
      {{11, 12}, {}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.want, textbase::passage_lines(base_, c.range, dictionary_))
        << c.range.first_record << " to " << c.range.last_record;
  }
}

TEST(JoinLine, AnXLineIsPutBeforeTheNextAndTheJoinedLineCut) {
  const std::string held70 = "X" + std::string(70, 'a');
  struct Shown {
    std::string text;
    bool joined;
    bool cut;
  };
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<Shown> want;  // the lines not held, in order
  };
  const Case kCases[] = {
      {"joined", {"XFirst half", " second half", "after"},
       {{"First half second half", true, false}, {"after", false, false}}},
      {"an X alone holds nothing", {"X", "line"}, {{"line", true, false}}},
      {"a joined line that begins with X is held again", {"XXa", "b", "c"}, {{"abc", true, false}}},
      {"cut to 73", {held70, "bcdefghijk"}, {{std::string(70, 'a') + "bcd", true, true}}},
      {"a long line alone is not cut", {std::string(80, 'b')}, {{std::string(80, 'b'), false, false}}},
      {"an X line at the end waits", {"one", "Xtwo"}, {{"one", false, false}}},
  };
  for (const Case& c : kCases) {
    // A new state for each case, as a line held at the end of one would otherwise be put before
    // the first line of the next.
    textbase::LineJoin join;
    std::vector<Shown> shown;
    for (const std::string& line : c.lines) {
      const textbase::JoinedLine joined = textbase::join_line(join, line);
      if (!joined.held) shown.push_back({joined.text, joined.joined, joined.cut});
    }
    // Stops the test on a count mismatch, because the loop below indexes both vectors by the size
    // of one.
    ASSERT_EQ(c.want.size(), shown.size()) << c.name;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(c.want[i].text, shown[i].text) << c.name;
      EXPECT_EQ(c.want[i].joined, shown[i].joined) << c.name;
      EXPECT_EQ(c.want[i].cut, shown[i].cut) << c.name;
    }
  }
  textbase::LineJoin join;
  (void)textbase::join_line(join, "Xtwo");
  // A separate flag is needed because the held text, stored without its X, can be empty: an X
  // alone still marks the next line as joined.
  EXPECT_TRUE(join.pending);
  EXPECT_EQ("two", join.held);
}

TEST_F(DecodeFromFile, RawLineDecodesAgainWithNamesFilled) {
  std::vector<std::string> entries = small_entries();
  // Reached by code 131, as 131 - 96 = 35. The slash is a literal byte before it, so the
  // placeholder exists only once the line is decoded.
  entries[35] = "1xxxxxx";
  const Dictionary dictionary(entries);
  const std::string stored = bytes({1, 129, '/', 131, 0});  // "Life /1xxxxxx"
  const PlaceholderValues values{"Anne", "Bob", "", "", "Bob", "Anne", "", ""};
  EXPECT_EQ("Life Anne", textbase::decode_raw_line(stored, dictionary, values, 0));
  EXPECT_EQ("Life Bob", textbase::decode_raw_line(stored, dictionary, values, 4));
}

TEST(FillPlaceholders, ReplacesNames) {
  // Two halves of four: digit d takes the value at d - 1 + offset, so /1 gives index 0 with offset
  // 0 and index 4 with offset 4.
  const PlaceholderValues values{"Anne", "Bob", "", "", "Bob", "Anne", "", ""};
  // Puts the slash at column 59, counting from 1; one more dot moves it to 60, where a fill is
  // made but ends the search.
  const std::string pad58(58, '.');
  struct Case {
    const char* name;
    std::string line;
    int offset;
    std::string want;
  };
  const Case kCases[] = {
      {"both names", "Dear /1xxxxxx, meet /2xxxxxx.", 0, "Dear Anne, meet Bob."},
      {"second half", "Dear /1xxxxxx, meet /2xxxxxx.", 4, "Dear Bob, meet Anne."},
      {"short empty placeholder", "and/3xx more", 0, "and more"},
      {"long empty placeholder", "and/4xxxxxx more", 0, "and more"},
      {"no placeholder", "plain text", 0, "plain text"},
      {"fill at 59 goes on", pad58 + "/1xxxxxx /2xxxxxx", 0, pad58 + "Anne Bob"},
      {"fill at 60 is the last", pad58 + "./1xxxxxx /2xxxxxx", 0, pad58 + ".Anne /2xxxxxx"},
      {"first fill far out", std::string(70, ' ') + "/2xxxxxx/1xxxxxx", 0,
       std::string(70, ' ') + "Bob/1xxxxxx"},
      {"cut short by the line end", "Dear /1xx", 0, "Dear Anne"},
      {"short one cut short", "and/3", 0, "and"},
      {"slash at the end", "either/", 0, "either/"},
      {"slash before a letter", "and/or /1xxxxxx", 0, "and/or Anne"},
      {"digit 0 names no entry", "/0xxxxxx /2xxxxxx", 0, "/0xxxxxx Bob"},
      {"digit 9 names no entry", "/9xxxxxx /1xxxxxx", 0, "/9xxxxxx Anne"},
      {"past the second half", "/5xxxxxx /1xxxxxx", 4, "/5xxxxxx Bob"},
      {"digit 5 in the first half", "/5xxxxxx", 0, "Bob"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.want, textbase::fill_placeholders(c.line, values, c.offset)) << c.name;
  }
}

// The search goes on after the inserted name. Were it to start again at the name, the first value
// here would be replaced by itself without end.
TEST(FillPlaceholders, NameHoldingASlashIsNotFilledAgain) {
  const PlaceholderValues values{"/1xxxxxx", "A/2", "", "", "", "", "", ""};
  EXPECT_EQ("to /1xxxxxx and A/2.", textbase::fill_placeholders("to /1xxxxxx and /2xxxxxx.", values, 0));
}

}  // namespace

}  // namespace affinity
