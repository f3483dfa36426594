#include "book/hyphenation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/program.h"

namespace affinity::book {
namespace {

// "-" in the table stands for the soft hyphen the text gets.
std::string shown(std::string text) {
  for (std::size_t at; (at = text.find("\xC2\xAD")) != std::string::npos;) text.replace(at, 2, "-");
  return text;
}

TEST(Hyphenation, WordsBreakAtTheirSyllablesAndNowhereElse) {
  const auto english = Hyphenation::for_language("en");
  ASSERT_NE(nullptr, english) << "hyphen-en-us is not installed";
  struct Case {
    const char* text;
    const char* want;
  };
  const Case kCases[] = {
      {"dependable", "de-pend-able"},
      {"Compatibility", "Com-pat-i-bil-ity"},
      {"kind of love, and talking.", "kind of love, and talk-ing."},  // short words stay whole
      {"WELL-JOINED", "WELL-JOINED"},          // a hyphen's parts are words of their own, each short
      {"04-12-1980 MARGARET", "04-12-1980 MAR-GARET"},
      {"caf\xC3\xA9s", "caf\xC3\xA9s"},        // a letter beyond ASCII stays in its word, not split
  };
  for (const Case& c : kCases) EXPECT_EQ(c.want, shown(english->hyphenated(c.text))) << c.text;
  // A region's patterns when the folder has them, else the language's.
  EXPECT_EQ(english, Hyphenation::for_language("en-US")) << "the default patterns are read once";
  EXPECT_NE(nullptr, Hyphenation::for_language("en-GB"));
}

// A document's own patterns, those that bear on its words, break every word
// of it as all the patterns do: every line of the sample text base; a word it
// was not made for is broken with all the patterns.
TEST(Hyphenation, ADocumentsOwnPatternsBreakItsWordsAsAllOfThemDo) {
  const auto all = Hyphenation::for_language("en");
  ASSERT_NE(nullptr, all) << "hyphen-en-us is not installed";
  std::vector<std::string> lines;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(AFFINITY_SOURCE_DIR) / "samples/textbase")) {
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  ASSERT_GT(lines.size(), 500u);
  const std::vector<std::string_view> texts(lines.begin(), lines.end());
  const auto own = Hyphenation::for_texts("en", texts);
  ASSERT_NE(nullptr, own);
  for (const std::string& line : lines) EXPECT_EQ(all->hyphenated(line), own->hyphenated(line)) << line;
  const auto few = Hyphenation::for_texts("en", {"a dependable friendship"});
  ASSERT_NE(nullptr, few);
  EXPECT_EQ("de-pend-able friend-ship", shown(few->hyphenated("dependable friendship")));
  EXPECT_EQ("Com-pat-i-bil-ity", shown(few->hyphenated("Compatibility"))) << "a word it was not made for";
  EXPECT_EQ(nullptr, Hyphenation::for_texts("ja", texts));
}

TEST(Hyphenation, ALanguageWithoutPatternsHasNone) {
  testing_support::TempDir dir;
  EXPECT_EQ(nullptr, Hyphenation::for_language("ja"));
  EXPECT_EQ(nullptr, Hyphenation::for_language("en", dir.path().string())) << "an empty folder";
  testing_support::write_file(dir / "hyph_nl.dic", "UTF-8\n1na\n");
  const auto dutch = Hyphenation::for_language("nl-BE", dir.path().string());
  ASSERT_NE(nullptr, dutch);
  EXPECT_EQ("ba-nanen", shown(dutch->hyphenated("bananen")));
}

}  // namespace
}  // namespace affinity::book
