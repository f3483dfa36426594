#include "textbase/builder.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "affinity/errors.h"
#include "support/program.h"
#include "textbase/decode.h"
#include "textbase/dictionary.h"
#include "textbase/dump.h"
#include "textbase/fixture.h"
#include "textbase/text_base.h"

namespace affinity {

namespace {

using testing_support::TempDir;
using textbase::BuiltFolder;
using textbase::NamedSource;

NamedSource source(const std::string& stem, const std::string& text) {
  return {stem, textbase::parse_source(text, stem + ".txt")};
}

// Lines chosen to meet every rule of the coding: case codes and words they
// cannot give, characters above 127 beside punctuation, blanks at both ends,
// characters that drop the pending blank and ones that keep it.
std::string tricky_passages() {
  std::string text =
      "@H2P2\nEMOTIONAL HARMONY\n"
      "@24J-V\n"
      "Your life and your path, and your life.\n"
      "YOUR LIFE. Your path! McKay's (na\xC3\xAFve) caf\xC3\xA9(\n"
      "  Two blanks lead, two trail  \n"
      "One trailing blank \n"
      "na\xC3\xAFve \n"
      "caf\xC3\xA9\"x\" caf\xC3\xA9  \n"
      "DON'T stop; don't -- ever: \"quoted\" words' ends.\n"
      "Dear /1xxxxxx, meet /2xxxxxx.\n"
      "XFirst half\n"
      " second half\n"
      "...and so, and then, and more. And so, and then.\n"
      "\\@ at sign\n"
      "1990 was 20\xC2\xB0" "C and \xC2\xBD of it.\n"
      // A word that must come from the dictionary before a blank and a
      // character that would drop that blank.
      "Voil\xC3\xA0 ! caf\xC3\xA9 - fine, \xC3\xBC" "ber ? O\xC3\xB9 ? D\xC3\xA9j\xC3\xA0 ; ici\n"
      "\xE2\x95\x9A\xE2\x95\x90\xE2\x95\x90\xE2\x95\x9D ----\n"
      "\n"
      "\\\n"
      "@A\n"
      "@Z\n";
  // Enough words for two-byte codes.
  for (int i = 0; i < 90; ++i) text += "rare" + std::to_string(i) + (i % 7 == 6 ? "\n" : " ");
  text += "\n";
  return text;
}

std::vector<NamedSource> tricky_sources() {
  return {source("6P1A", "@I\nyour life, and more\n@HI\nINTRODUCTION\n"), source("2P2", tricky_passages())};
}

void write_folder(const BuiltFolder& built, const std::filesystem::path& dir) { textbase::write_built(built, dir); }

// Every line of every passage, decoded as the report reads it.
std::vector<std::string> decoded_lines(const std::filesystem::path& dir, const std::string& stem,
                                       const std::string& key) {
  textbase::TextBase base(dir);
  const textbase::Dictionary dictionary = textbase::load_dictionary(dir / "WORDS.TXT");
  const auto range = base.find_passage(stem, key);
  EXPECT_TRUE(range) << stem << " " << key;
  if (!range) return {};
  return textbase::passage_lines(base, *range, dictionary);
}

TEST(TextBaseBuild, EveryLineDecodesToItsSource) {
  const std::vector<NamedSource> sources = tricky_sources();
  TempDir dir;
  write_folder(textbase::build_text_bases(sources), dir.path());
  for (const NamedSource& s : sources) {
    for (const textbase::SourcePassage& passage : s.source.passages) {
      EXPECT_EQ(passage.lines, decoded_lines(dir.path(), s.stem, passage.key)) << s.stem << " " << passage.key;
    }
  }
}

TEST(TextBaseBuild, BuildDumpBuildGivesTheSameBytes) {
  TempDir first, sources, second;
  const BuiltFolder built = textbase::build_text_bases(tricky_sources());
  write_folder(built, first.path());
  std::vector<NamedSource> dumped;
  for (const textbase::BuiltBase& base : built.bases) {
    const std::string text = textbase::dump_base(first.path(), base.stem);
    testing_support::write_file(sources / (base.stem + ".txt"), text);
  }
  write_folder(textbase::build_text_bases(textbase::read_sources(sources.path())), second.path());
  for (const char* name : {"2P2.INX", "2P2.NTX", "6P1A.INX", "6P1A.NTX", "WORDS.TXT"}) {
    EXPECT_EQ(testing_support::read_file(first / name), testing_support::read_file(second / name)) << name;
  }
}

// A file of the build that cannot be put in its place (a folder stands there)
// fails the build before any file of the folder is replaced.
TEST(TextBaseBuild, FailedWriteLeavesTheFolderAsItWas) {
  struct Case {
    const char* blocked;
  };
  const Case kCases[] = {{"WORDS.TXT"}, {"2P2.NTX"}, {"6P1A.NTX"}};
  for (const Case& c : kCases) {
    TempDir out;
    write_folder(textbase::build_text_bases({source("6P1A", "@I\nold words\n")}), out.path());
    std::filesystem::remove(out / c.blocked);
    std::filesystem::create_directory(out / c.blocked);
    const std::string old_index = testing_support::read_file(out / "6P1A.INX");
    EXPECT_THROW(write_folder(textbase::build_text_bases(tricky_sources()), out.path()), RunError)
        << c.blocked;
    EXPECT_EQ(old_index, testing_support::read_file(out / "6P1A.INX")) << c.blocked;
    EXPECT_FALSE(std::filesystem::exists(out / "2P2.INX")) << c.blocked;
    for (const auto& item : std::filesystem::directory_iterator(out.path())) {
      EXPECT_NE(".new", item.path().extension()) << c.blocked << ": " << item.path();
    }
  }
}

TEST(TextBaseBuild, DictionaryLayout) {
  const BuiltFolder built = textbase::build_text_bases(tricky_sources());
  const textbase::Dictionary& d = built.dictionary;
  auto entry_of = [&](std::string_view text) {
    std::size_t e = 0;
    while (e < d.size() && d[e] != text) ++e;
    return static_cast<int>(e);
  };
  for (int e = 0; e < 8; ++e) EXPECT_EQ("", d[e]) << "entry " << e;
  EXPECT_GE(d.size(), 96u + 20);          // the rare words need two-byte codes
  EXPECT_LE(d.size(), 2138u);
  EXPECT_GE(entry_of("your"), 32);        // most frequent: a one-byte word
  EXPECT_LT(entry_of("your"), 96);
  EXPECT_EQ(static_cast<int>(d.size()), entry_of("Your"));  // the case codes give the other forms
  EXPECT_EQ(static_cast<int>(d.size()), entry_of("YOUR"));
  EXPECT_LT(entry_of("McKay's"), static_cast<int>(d.size()));  // no case code gives it
  const int comma = entry_of(", ");
  EXPECT_GE(comma, 8);
  EXPECT_LT(comma, 32);
}

TEST(TextBaseBuild, CodesWordsCompactly) {
  const BuiltFolder built = textbase::build_text_bases({source("2P6", "@A\nyour life\nYour life\nYOUR LIFE\n")});
  ASSERT_EQ(1u, built.bases.size());
  // "life" and "your" are equally frequent, so they take entries 32 and 33 in byte order.
  EXPECT_EQ("life", built.dictionary.at(32));
  EXPECT_EQ("your", built.dictionary.at(33));
  using textbase_fixture::bytes;
  EXPECT_EQ(bytes({129, 128, 0, 1, 129, 128, 0, 2, 129, 2, 128, 0}), built.bases[0].text);
  EXPECT_EQ(textbase_fixture::index_file({{"A", 1, 12}}).substr(8),
            built.bases[0].index.substr(8));
}

TEST(TextBaseBuild, ErrorsNameTheSourcePlace) {
  std::string big = "@A\n";
  for (int i = 0; i < 400; ++i) big += std::string(100, '=') + "\n";
  std::string many;
  for (int i = 0; i < 216; ++i) many += "@K" + std::to_string(1000 + i) + "\nx\n";
  // 2107 different words with a character above 127: one more than the word entries hold.
  std::string words = "@A\n";
  std::string last;
  for (int i = 0; i < 2107; ++i) {
    last = std::string("\xC3\xA9") + static_cast<char>('a' + i / 676) + static_cast<char>('a' + i / 26 % 26) +
           static_cast<char>('a' + i % 26);
    words += last + "\n";
  }
  struct Case {
    const char* name;
    std::vector<NamedSource> sources;
    std::string want;
  };
  const Case kCases[] = {
      {"over 32767 bytes", {source("big", big)}, "big.txt:326:1: base big is over 32767 bytes of coded text"},
      {"over 215 passages", {source("many", many)},
       "many.txt:431:1: base many has 216 passages, more than the index's room of 215"},
      {"dictionary full", {source("w", words)},
       "w.txt:2108:1: word \"" + last + "\" does not fit: the dictionary would need more than 2138 entries"},
  };
  for (const Case& c : kCases) {
    try {
      textbase::build_text_bases(c.sources);
      ADD_FAILURE() << "no error: " << c.name;
    } catch (const InputError& e) {
      EXPECT_EQ(c.want, e.what()) << c.name;
    }
  }
}

TEST(TextBaseBuild, SpelledOutWordsMakeRoomInAFullDictionary) {
  // 2106 words need the dictionary; 50 plain ones are spelled out instead.
  std::string text = "@A\n";
  for (int i = 0; i < 2106; ++i) {
    text += std::string("\xC3\xA9") + static_cast<char>('a' + i / 676) + static_cast<char>('a' + i / 26 % 26) +
            static_cast<char>('a' + i % 26) + "\n";
  }
  for (int i = 0; i < 50; ++i) text += "plain" + std::to_string(i) + " word\n";
  const std::vector<NamedSource> sources{source("w", text)};
  const BuiltFolder built = textbase::build_text_bases(sources);
  EXPECT_EQ(2138u, built.dictionary.size());
  TempDir dir;
  write_folder(built, dir.path());
  EXPECT_EQ(sources[0].source.passages[0].lines, decoded_lines(dir.path(), "w", "A"));
}

}  // namespace

}  // namespace affinity
