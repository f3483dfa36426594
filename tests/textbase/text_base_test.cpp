/*
 * Looks up passages by key in small index files and reads text bytes by record, checking what is
 * found, how often an index is loaded and what damaged or absent files give. A TextBase keeps one
 * current base: find_passage switches to the base it is given, and text_byte and index() then
 * answer from that one. Tests that read text or the index therefore make a lookup first.
 */
#include "textbase/text_base.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "support/program.h"
#include "textbase/fixture.h"

namespace affinity {

namespace {

using testing_support::TempDir;
using testing_support::write_file;
using textbase::PassageRange;
using textbase::TextBase;
using textbase_fixture::Entry;
using textbase_fixture::index_file;

// The filler text matters even where no test reads it, since a base without its .NTX file finds
// nothing.
void write_base(const TempDir& dir, const std::string& stem, const std::string& index,
                const std::string& text = std::string(40, 'x')) {
  write_file(dir / (stem + ".INX"), index);
  write_file(dir / (stem + ".NTX"), text);
}

// Keeps "not found" apart from any record number, so one comparison covers both outcomes.
std::optional<int> first_of(const std::optional<PassageRange>& range) {
  if (!range) return std::nullopt;
  return range->first_record;
}

// Keys are padded with blanks to 6 characters and compared as unsigned bytes. "A" comes before
// "ABCDEF" because a blank (32) is below "B" (66). The index helper does not sort, so entries must
// be listed in this order.
TEST(TextBaseLookup, FindsKeysByPaddedByteOrder) {
  TempDir dir;
  write_base(dir, "2P2",
             index_file({{"A", 1, 2}, {"ABCDEF", 3, 4}, {"B", 5, 6}, {"C", 7, 8}, {"HI", 9, 10},
                         {"\xE9", 11, 12}}));
  struct Case {
    std::string key;
    std::optional<int> first;
  };
  const Case kCases[] = {
      {"A", 1},          {"B", 5},  {"C", 7},           {"HI", 9},
      {"HI    ", 9},     // already 6 characters
      {"ABCDEF", 3},     {"ABCDEFG", std::nullopt},  // 7 characters never match
      {"D", std::nullopt}, {"", std::nullopt},       {"AB", std::nullopt},
      {"hi", std::nullopt},  // keys compare by character code
      {"\xE9", 11},      // bytes above 127 sort last
  };
  TextBase base(dir.path());
  for (const Case& c : kCases) {
    EXPECT_EQ(c.first, first_of(base.find_passage("2P2", c.key))) << "key \"" << c.key << "\"";
  }
  const auto hi = base.find_passage("2P2", "HI");
  ASSERT_TRUE(hi);
  EXPECT_EQ(10, hi->last_record);
  // All the lookups above name the same base, so the index was loaded once.
  EXPECT_EQ(1, base.index_loads());
}

TEST(TextBaseLookup, LoadsAnIndexOnlyWhenTheBaseChanges) {
  // From the folder at each load, and from the files as read once before the
  // run, with the folder emptied after that read: a base switch loads the
  // index again either way.
  for (const bool read_once : {false, true}) {
    TempDir dir;
    write_base(dir, "2P2", index_file({{"K", 1, 2}}));
    write_base(dir, "2P1", index_file({{"K", 3, 4}}));
    // Needs a file system that tells upper from lower case; elsewhere this would overwrite the
    // files of 2P2.
    write_base(dir, "2p2", index_file({{"K", 5, 6}}));
    textbase::TextBaseFiles files;
    if (read_once) {
      for (const char* stem : {"2P2", "2P1", "2p2"}) {
        std::vector<std::string> faults;
        ASSERT_TRUE(textbase::read_base_files(dir.path(), stem, files[stem], faults)) << stem;
        EXPECT_TRUE(faults.empty()) << stem;
      }
      // With the folder empty, a lookup that still went to disk would find nothing, so the steps
      // below prove that the files in memory are used.
      for (const auto& entry : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove(entry.path());
    }
    struct Step {
      std::string base;
      int first;
      // A running total of loads, not the loads of this step.
      int loads;
    };
    const Step kSteps[] = {
        {"2P2", 1, 1}, {"2P2", 1, 1},  // same base: not read again
        {"2P1", 3, 2}, {"2P2", 1, 3},  // away and back: read again
        {"2p2", 5, 4},                 // another case is another base
    };
    TextBase base = read_once ? TextBase(files) : TextBase(dir.path());
    for (const Step& s : kSteps) {
      EXPECT_EQ(s.first, first_of(base.find_passage(s.base, "K"))) << s.base << " read once: " << read_once;
      EXPECT_EQ(s.loads, base.index_loads()) << s.base << " read once: " << read_once;
      EXPECT_EQ(s.base, base.index().base_name);
    }
    // A lookup of a missing key still makes its base current.
    EXPECT_FALSE(base.find_passage("2P1", "NONE"));
    EXPECT_EQ("2P1", base.index().base_name);
    // Four loads from the steps and one for the switch to 2P1, although its key was missing.
    EXPECT_EQ(5, base.index_loads());

    // Closing drops the current base: text bytes are gone, and looking in 2P1 again counts as a
    // sixth load although it was the last base used.
    base.close();
    EXPECT_FALSE(base.text_byte(1));
    EXPECT_EQ(3, first_of(base.find_passage("2P1", "K")));
    EXPECT_EQ(6, base.index_loads());
    // A base the files read once lack holds no passages.
    EXPECT_FALSE(base.find_passage("3P3", "K"));
  }
}

// The number of entries read is the smaller of what the header promises, N - 1, and the whole
// records the file holds.
TEST(TextBaseLookup, ReadsOnlyWhatTheIndexFileHolds) {
  std::vector<Entry> many;
  for (int i = 0; i < 300; ++i) {
    char key[7];
    // Three digits with leading zeros keep the keys in ascending byte order, as the index needs;
    // K299 gets record 300.
    std::snprintf(key, sizeof key, "K%03d", i);
    many.push_back({key, i + 1, i + 1});
  }
  // N = 10 promises nine entries, but only two whole ones follow.
  std::string cut = index_file(10, {{"A", 1, 1}, {"B", 2, 2}});
  cut += "C\0\0\0"; // a record cut short is not read
  struct Case {
    const char* name;
    std::string index;
    std::string key;
    std::optional<int> first;
    std::size_t entries;
  };
  // With N = 2 only "A" is read, so "B" is not found though its record is in the file. The value
  // -5 is stored in two bytes and must be read back as signed; unsigned it would be 65531 and let
  // "A" in.
  const Case kCases[] = {
      {"more entries than the index format provides", index_file(many), "K299", 300, 300},
      {"header promises more than the file holds", cut, "B", 2, 2},
      {"header N = 1", index_file(1, {{"A", 1, 1}}), "A", std::nullopt, 0},
      {"header N = 0", index_file(0, {{"A", 1, 1}}), "A", std::nullopt, 0},
      {"negative header", index_file(-5, {{"A", 1, 1}}), "A", std::nullopt, 0},
      {"header shorter than a record", "HEAD", "A", std::nullopt, 0},
      {"header counts fewer than the file holds", index_file(2, {{"A", 1, 1}, {"B", 2, 2}}), "B",
       std::nullopt, 1},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    write_base(dir, "6P1A", c.index);
    TextBase base(dir.path());
    EXPECT_EQ(c.first, first_of(base.find_passage("6P1A", c.key))) << c.name;
    EXPECT_EQ(c.entries, base.index().entries.size()) << c.name;
  }
}

// A base needs both its files. A missing one gives an empty result, not an exception, and leaves
// no text to read.
TEST(TextBaseLookup, MissingFilesFindNothing) {
  TempDir dir;
  write_file(dir / "NOTEXT.INX", index_file({{"A", 1, 1}}));
  write_file(dir / "NOINDEX.NTX", "\0");
  TextBase base(dir.path());
  EXPECT_FALSE(base.find_passage("NOTEXT", "A"));
  EXPECT_FALSE(base.find_passage("NOINDEX", "A"));
  EXPECT_FALSE(base.find_passage("ABSENT", "A"));
  EXPECT_FALSE(base.text_byte(1));
  // A folder where a file should be reads as no file.
  write_file(dir / "FOLDER.INX", index_file({{"A", 1, 1}}));
  std::filesystem::create_directory(dir / "FOLDER.NTX");
  EXPECT_FALSE(base.find_passage("FOLDER", "A"));
}

TEST(TextBaseLookup, TextBytesByRecord) {
  TempDir dir;
  // The length 3 is given because a plain literal would end at the zero byte.
  write_base(dir, "3P3", index_file({{"A", 1, 3}}), std::string("ab\0", 3));
  TextBase base(dir.path());
  EXPECT_FALSE(base.text_byte(1));  // no base loaded yet
  ASSERT_TRUE(base.find_passage("3P3", "A"));
  // Records count from 1. The zero at record 3 is a byte of the file and must differ from the
  // empty result at record 4, past the end.
  const std::pair<int, std::optional<unsigned char>> kCases[] = {
      {1, 'a'}, {2, 'b'}, {3, 0}, {4, std::nullopt}, {0, std::nullopt}, {-1, std::nullopt}};
  for (const auto& [record, want] : kCases) EXPECT_EQ(want, base.text_byte(record)) << record;
}

}  // namespace

}  // namespace affinity
