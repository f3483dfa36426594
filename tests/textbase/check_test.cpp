#include "chapters/chapters.h"
#include "textbase/check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "support/program.h"
#include "textbase/builder.h"
#include "textbase/dictionary.h"
#include "textbase/text_base.h"

namespace affinity {

namespace {

using testing_support::read_file;
using testing_support::run_affinity;
using testing_support::TempDir;
using testing_support::write_file;
using namespace std::string_literals;

// A sound folder: the seven bases, 2P2 with two passages ("A": "your life",
// "your path"; "B": "life"), the others a heading each.
void build_small_folder(const std::filesystem::path& dir) {
  std::vector<textbase::NamedSource> sources;
  for (std::string_view stem : chapters::report_bases()) {
    const std::string name(stem);
    const std::string text = name == "2P2" ? "@A\nyour life\nyour path\n@B\nlife\n" : "@H" + name + "\nA HEADING\n";
    sources.push_back({name, textbase::parse_source(text, name + ".txt")});
  }
  textbase::write_built(textbase::build_text_bases(sources), dir);
}

// Adds `delta` to the byte at `offset` of a file, as damage done on purpose.
void increment_byte(const std::filesystem::path& path, std::size_t offset, int delta) {
  std::string bytes = read_file(path);
  bytes.at(offset) = static_cast<char>(bytes.at(offset) + delta);
  write_file(path, bytes);
}

TEST(TextBaseCheck, SoundFoldersHaveNoFaults) {
  TempDir dir;
  build_small_folder(dir.path());
  EXPECT_EQ(std::vector<std::string>{}, textbase::check_folder(dir.path(), chapters::report_bases(), nullptr));
  EXPECT_EQ(std::vector<std::string>{},
            textbase::check_folder(testing_support::sample_textbase(), chapters::report_bases(), nullptr));
}

TEST(TextBaseCheck, EachDamageIsOneFault) {
  TempDir probe;
  build_small_folder(probe.path());
  // 2P2.NTX: A's lines at records 1-3 and 4-6, B's line at 7-8.
  ASSERT_EQ(8u, read_file(probe / "2P2.NTX").size());
  const auto dictionary_size = textbase::load_dictionary(probe / "WORDS.TXT").size();

  struct Case {
    const char* file;
    std::size_t offset;
    int delta;
    std::string want;  // after the folder's path and "/"
  };
  const Case kCases[] = {
      {"2P2.INX", 8, 1, "2P2.INX: header gives N = 4 (3 entries) but the file holds 2 entries"},
      {"2P2.INX", 8, -1, "2P2.INX: header gives N = 2 (1 entries) but the file holds 2 entries"},
      {"2P2.INX", 20, -1, "2P2.INX: entry 2 \"A\": key repeats entry 1"},
      {"2P2.INX", 10, 2, "2P2.INX: entry 2 \"B\": key sorts before entry 1 \"C\""},
      {"2P2.INX", 18, -1, "2P2.NTX: entry 1 \"A\": last byte record 5 is not the end of a line (the line at 4 ends at 6)"},
      {"2P2.INX", 18, 1, "2P2.NTX: entry 1 \"A\": last byte record 7 is not the end of a line (the line at 7 ends at 8)"},
      {"2P2.INX", 28, 1, "2P2.NTX: entry 2 \"B\": last byte record 9 outside the file (8 bytes)"},
      {"2P2.INX", 26, -7, "2P2.NTX: entry 2 \"B\": first byte record 0 outside the file (8 bytes)"},
      {"2P2.INX", 28, -3, "2P2.NTX: entry 2 \"B\": last byte record 5 before its first 7"},
      {"2P2.INX", 26, 2, ""},  // first one past last: a passage without lines
      {"2P2.NTX", 7, 1, "2P2.NTX: entry 2 \"B\": the line at byte record 7 has no end-of-line byte before the end of the file"},
      {"2P2.NTX", 5, 1, "2P2.NTX: entry 1 \"A\": last byte record 6 is not the end of a line (the line at 4 ends at 8)"},
      {"2P2.NTX", 0, 191 - static_cast<unsigned char>(read_file(probe / "2P2.NTX")[0]),  // to entry 95
       "2P2.NTX: entry 1 \"A\": byte record 1: code for dictionary entry 95, past the last entry " +
           std::to_string(dictionary_size - 1)},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    build_small_folder(dir.path());
    increment_byte(dir / c.file, c.offset, c.delta);
    std::vector<std::string> want;
    if (!c.want.empty()) want.push_back((dir / c.want).string());
    EXPECT_EQ(want, textbase::check_folder(dir.path(), chapters::report_bases(), nullptr))
        << c.file << " byte " << c.offset;
  }
}

TEST(TextBaseCheck, MissingAndOversizedFiles) {
  struct Case {
    const char* name;
    void (*damage)(const std::filesystem::path& dir);
    std::string want;
  };
  const Case kCases[] = {
      {"no dictionary", [](const std::filesystem::path& d) { std::filesystem::remove(d / "WORDS.TXT"); },
       "WORDS.TXT: missing"},
      {"no text file", [](const std::filesystem::path& d) { std::filesystem::remove(d / "3P3.NTX"); },
       "3P3.NTX: missing"},
      {"no index", [](const std::filesystem::path& d) { std::filesystem::remove(d / "6P1A.INX"); },
       "6P1A.INX: missing"},
      {"index cut short", [](const std::filesystem::path& d) { write_file(d / "2P6.INX", "short"); },
       "2P6.INX: shorter than its 10-byte header"},
      {"text too long",
       [](const std::filesystem::path& d) {
         std::string text = read_file(d / "2P1.NTX");
         text.resize(32768, '\0');
         write_file(d / "2P1.NTX", text);
       },
       "2P1.NTX: 32768 bytes, more than 32767"},
      {"a folder in the text file's place",
       [](const std::filesystem::path& d) {
         std::filesystem::remove(d / "2P2.NTX");
         std::filesystem::create_directory(d / "2P2.NTX");
       },
       "2P2.NTX: cannot be read"},
      {"dictionary too long",
       [](const std::filesystem::path& d) { write_file(d / "WORDS.TXT", std::string(2139, '\n')); },
       "WORDS.TXT: line 2139: more than 2138 entries"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    build_small_folder(dir.path());
    c.damage(dir.path());
    EXPECT_EQ(std::vector<std::string>{(dir / c.want).string()},
              textbase::check_folder(dir.path(), chapters::report_bases(), nullptr))
        << c.name;
  }
  // A given dictionary stands in for WORDS.TXT, and codes are checked against it.
  TempDir dir;
  build_small_folder(dir.path());
  std::filesystem::remove(dir / "WORDS.TXT");
  const textbase::Dictionary too_small(33);
  const auto faults = textbase::check_folder(dir.path(), chapters::report_bases(), &too_small);
  ASSERT_FALSE(faults.empty());
  EXPECT_NE(std::string::npos, faults[0].find("past the last entry 32")) << faults[0];
  const textbase::Dictionary empty;
  const auto empty_faults = textbase::check_folder(dir.path(), chapters::report_bases(), &empty);
  ASSERT_FALSE(empty_faults.empty());
  EXPECT_NE(std::string::npos, empty_faults[0].find(", but the dictionary is empty")) << empty_faults[0];
}

// A code for the entry one past the dictionary's last is a fault; one for
// its last entry is not.
TEST(TextBaseCheck, ACodeForTheEntryPastTheLastIsAFault) {
  TempDir dir;
  build_small_folder(dir.path());
  std::filesystem::remove(dir / "WORDS.TXT");
  // 2P2.NTX holds A's lines at records 1-3 and 4-6 and B's at 7-8: piece
  // code 20 first, then plain characters.
  write_file(dir / "2P2.NTX", std::string("\x14" "a\0bc\0d\0", 8));
  auto faults_of_2p2 = [&](const textbase::Dictionary& dictionary) {
    std::vector<std::string> faults = textbase::check_folder(dir.path(), chapters::report_bases(), &dictionary);
    std::erase_if(faults, [](const std::string& fault) { return fault.find("/2P2.NTX: ") == std::string::npos; });
    return faults;
  };
  EXPECT_EQ(std::vector<std::string>{}, faults_of_2p2(textbase::Dictionary(21)));
  EXPECT_EQ(std::vector<std::string>{(dir / "2P2.NTX").string() +
                                     ": entry 1 \"A\": byte record 1: code for dictionary entry 20, past the last entry 19"},
            faults_of_2p2(textbase::Dictionary(20)));
}

// A two-byte code's second byte gives its row of 64 entries, the first byte
// the place in the row: a code in a row wholly inside the dictionary, or inside
// its last row, partly filled, is sound; one past the last entry is a fault at
// its byte; a code whose second byte is a line's end takes that end with it.
TEST(TextBaseCheck, TwoByteCodesAgainstTheDictionary) {
  const textbase::Dictionary dictionary(300);  // two-byte entries 96 to 299: rows 0-2 whole, row 3 to place 11
  struct Case {
    std::string passage_a;  // records 1-6 of 2P2.NTX: A's two lines
    std::string want;       // after "2P2.NTX: entry 1 \"A\": "
  };
  const std::string a2 = "\x40\x41\x00"s;  // the second line as built: two one-byte codes
  const Case kCases[] = {
      {"\xC5\x41\x00"s + a2, ""},  // row 1, place 5: entry 165
      {"\xCB\x43\x00"s + a2, ""},  // row 3, place 11: entry 299, the last
      {"\xCC\x43\x00"s + a2, "byte record 1: code for dictionary entry 300, past the last entry 299"},
      {"\xC0\x44\x00"s + a2, "byte record 1: code for dictionary entry 352, past the last entry 299"},
      {"\xC0\x00\x00"s + a2, ""},  // entry 96, whose second byte is the end-of-line byte's value
      {"\x40\x41\x00\x40\xC0\x00"s, "last byte record 6 is not the end of a line (the line at 4 ends at 8)"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    build_small_folder(dir.path());
    std::string text = read_file(dir / "2P2.NTX");
    ASSERT_EQ(8u, text.size());
    text.replace(0, 6, c.passage_a);
    write_file(dir / "2P2.NTX", text);
    std::vector<std::string> want;
    if (!c.want.empty()) want.push_back((dir / "2P2.NTX").string() + ": entry 1 \"A\": " + c.want);
    EXPECT_EQ(want, textbase::check_folder(dir.path(), chapters::report_bases(), &dictionary)) << c.want;
  }
}

// The same in a longer line, whose codes are read eight bytes at a time: a
// code past the last entry anywhere in it, after two bytes of 192 or more in
// a row (a code whose second byte is one), or starting at a word's last byte;
// a run of such bytes up to the line's end, read in pairs from its start.
TEST(TextBaseCheck, TwoByteCodesInALongLine) {
  const textbase::Dictionary dictionary(300);  // as above: entry 300 is past the last
  // A line of 30 characters with `bytes` from `record` on.
  auto line = [](int record, std::string_view bytes) {
    return std::string(30, 'a').replace(static_cast<std::size_t>(record - 1), bytes.size(), bytes);
  };
  struct Case {
    std::string line;  // A's one line, without its end
    std::string want;  // after "2P2.NTX: entry 1 \"A\": "
  };
  const Case kCases[] = {
      {line(1, ""), ""},
      {line(5, "\xC5\x41" "aaaaaaaaaaaa" "\xCB\x43"), ""},
      {line(21, "\xCC\x43"), "byte record 21: code for dictionary entry 300, past the last entry 299"},
      {line(5, "\xC1\xC2\xCC\x43"), "byte record 7: code for dictionary entry 300, past the last entry 299"},
      {line(8, "\xCC\x43"), "byte record 8: code for dictionary entry 300, past the last entry 299"},
      {line(16, "\xC0\x44"), "byte record 16: code for dictionary entry 352, past the last entry 299"},
      {line(30, "\xC0"), "last byte record 31 is not the end of a line (the line at 1 ends at 33)"},
      // Records 7-29 are 192: codes 7-8 to 27-28, then 29 takes the line's end at 30.
      {line(7, std::string(23, '\xC0')).substr(0, 29), "last byte record 30 is not the end of a line (the line at 1 ends at 32)"},
      {line(7, std::string(24, '\xC0')).substr(0, 30), ""},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    build_small_folder(dir.path());
    // A: its line at records 1 to its end; B: one line of 1 character after it.
    const int a_end = static_cast<int>(c.line.size()) + 1;
    write_file(dir / "2P2.NTX", c.line + '\0' + "b" + '\0');
    std::string index = read_file(dir / "2P2.INX");
    for (const auto& [offset, record] : {std::pair{16, 1}, {18, a_end}, {26, a_end + 1}, {28, a_end + 2}}) {
      index[static_cast<std::size_t>(offset)] = static_cast<char>(record);
      index[static_cast<std::size_t>(offset) + 1] = 0;
    }
    write_file(dir / "2P2.INX", index);
    std::vector<std::string> want;
    if (!c.want.empty()) want.push_back((dir / "2P2.NTX").string() + ": entry 1 \"A\": " + c.want);
    EXPECT_EQ(want, textbase::check_folder(dir.path(), chapters::report_bases(), &dictionary)) << c.want;
  }
}

// Each index is marked with the dictionary it was coded against: a base coded
// against another one is a fault, whatever its codes look like; an index
// without the mark (bytes 1-8 zero, as older builds wrote them) is taken as it is.
TEST(TextBaseCheck, BaseCodedAgainstAnotherDictionary) {
  TempDir dir;
  build_small_folder(dir.path());
  const std::string words = (dir / "WORDS.TXT").string();
  EXPECT_EQ(std::vector<std::string>{}, textbase::check_folder(dir.path(), chapters::report_bases(), nullptr));

  const std::string index = read_file(dir / "2P6.INX");
  ASSERT_EQ("WF", index.substr(0, 2));
  std::string other = index;
  other[4] = static_cast<char>(other[4] ^ 0x10);
  write_file(dir / "2P6.INX", other);
  EXPECT_EQ(std::vector<std::string>{(dir / "2P6.INX").string() + ": coded against another word dictionary than " +
                                     words + ": build the folder again from its sources"},
            textbase::check_folder(dir.path(), chapters::report_bases(), nullptr));
  // A dictionary given without a name is not held to the mark.
  const textbase::Dictionary dictionary = textbase::load_dictionary(dir / "WORDS.TXT");
  EXPECT_EQ(std::vector<std::string>{}, textbase::check_folder(dir.path(), chapters::report_bases(), &dictionary));

  std::string unmarked = index;
  unmarked.replace(0, 8, 8, '\0');
  write_file(dir / "2P6.INX", unmarked);
  EXPECT_EQ(std::vector<std::string>{}, textbase::check_folder(dir.path(), chapters::report_bases(), nullptr));
}

TEST(TextBaseTools, CommandLine) {
  TempDir sources, out;
  write_file(sources / "2P2.txt", "@A\nyour life\n");
  write_file(sources / "bad.txt", "@A\nok\n@TOOLONGKEY\n");

  auto result = run_affinity({"textbase", "build", sources.path().string(), out.path().string()});
  EXPECT_EQ(2, result.status);
  EXPECT_EQ("affinity: " + (sources / "bad.txt").string() +
                ":3:2: key \"TOOLONGKEY\" is longer than 6 characters\n",
            result.err);
  EXPECT_FALSE(std::filesystem::exists(out / "WORDS.TXT"));  // nothing written

  std::filesystem::remove(sources / "bad.txt");
  result = run_affinity({"textbase", "build", sources.path().string(), out.path().string()});
  EXPECT_EQ(0, result.status) << result.err;
  result = run_affinity({"textbase", "dump", out.path().string(), "2P2"});
  EXPECT_EQ(0, result.status) << result.err;
  EXPECT_EQ("@A\nyour life\n", result.out);
  result = run_affinity({"textbase", "dump", out.path().string(), "2P1"});
  EXPECT_EQ(2, result.status);

  // Six of the seven report bases are missing: a fault for each of their files.
  result = run_affinity({"textbase", "check", out.path().string()});
  EXPECT_EQ(1, result.status);
  EXPECT_NE(std::string::npos, result.out.find((out / "3P3.NTX").string() + ": missing\n")) << result.out;

  result = run_affinity({"textbase", "check", testing_support::sample_textbase().string()});
  EXPECT_EQ(0, result.status) << result.out << result.err;
  EXPECT_TRUE(std::regex_match(result.out, std::regex("7 bases, [0-9,]+ passages, [0-9,]+ dictionary entries\n")))
      << result.out;
}

// A misnamed source is built but named as no base of the report, and a base
// of the report without a source is named too; build and check end with the
// counts; dump gives what it can decode of a damaged base and its faults.
TEST(TextBaseTools, MisnamedSourcesSummariesAndDamagedDumps) {
  TempDir sources, out;
  for (const char* stem : {"6P1A", "2P2", "2P1", "2P6", "3P2A", "3P3"}) {
    write_file(sources / (std::string(stem) + ".txt"), "@A\nyour life\n@B\nour life\n");
  }
  write_file(sources / "2P4.txt", "@A\nyour life\n");
  write_file(sources / "9X9.txt", "@A\nyour life\n");
  auto result = run_affinity({"textbase", "build", sources.path().string(), out.path().string()});
  ASSERT_EQ(0, result.status) << result.err;
  const std::string kNotReport = ": warning: not a text base of the report (6P1A, 2P2, 2P1, 2P4A, 2P6, 3P2A, 3P3): "
                                 "built, but never read\n";
  // Then the first keys the bases lack, and how many more.
  const std::string said = (sources / "2P4.txt").string() + kNotReport + (sources / "9X9.txt").string() + kNotReport +
                           sources.path().string() + ": warning: no 2P4A.txt: the report's base 2P4A is not built\n";
  EXPECT_EQ(said, result.err.substr(0, said.size()));
  EXPECT_EQ(10, std::count(result.err.begin(), result.err.end(), '\n') - 3 - 1) << result.err;
  EXPECT_NE(std::string::npos, result.err.find(out.path().string() + ": warning: ")) << result.err;
  EXPECT_NE(std::string::npos, result.err.find(" more keys the report can look up are lacking")) << result.err;
  const std::string words = read_file(out / "WORDS.TXT");
  const auto entries = std::count(words.begin(), words.end(), '\n');
  EXPECT_EQ("8 bases, 14 passages, " + std::to_string(entries) + " dictionary entries\n", result.out);

  result = run_affinity({"textbase", "check", out.path().string()});
  EXPECT_EQ(1, result.status);
  EXPECT_NE(std::string::npos,
            result.out.find("8 bases, 14 passages, " + std::to_string(entries) + " dictionary entries, 2 faults\n"))
      << result.out;

  // The text file cut inside the second passage: the first still decodes.
  const std::string text = read_file(out / "2P2.NTX");
  write_file(out / "2P2.NTX", text.substr(0, text.size() - 1));
  result = run_affinity({"textbase", "dump", out.path().string(), "2P2"});
  EXPECT_EQ(1, result.status);
  EXPECT_EQ(0u, result.out.find("@A\nyour life\n")) << result.out;
  EXPECT_EQ("affinity: " + (out / "2P2.NTX").string() + ": entry 2 \"B\": last byte record " +
                std::to_string(text.size()) + " outside the file (" + std::to_string(text.size() - 1) + " bytes)\n",
            result.err);
}

}  // namespace

}  // namespace affinity
