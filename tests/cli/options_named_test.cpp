#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"

namespace affinity {

namespace {

// The words of a call after the program's name, kept while the options they
// name look at them.
struct Call {
  explicit Call(std::vector<std::string> given) : words(std::move(given)) {
    words.insert(words.begin(), "affinity");
    for (std::string& word : words) argv.push_back(word.data());
  }
  cli::OptionsNamed named() { return cli::OptionsNamed(static_cast<int>(argv.size()), argv.data()); }

  std::vector<std::string> words;
  std::vector<char*> argv;
};

// The options a call names are those its words spell out whole, alone or
// before "=": a longer option that begins with a shorter one's name names
// only itself. A word that only CLI11 could tell (a short option or a
// cluster of them), or a call for the help or the version, names every
// option.
TEST(OptionsNamed, AreTheOptionsTheWordsSpellOutWhole) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> named;
    std::vector<std::string> not_named;
  };
  const Case kCases[] = {
      {{"report", "r.json", "--printer", "x.pdf", "--out=o.json"},
       {"--printer", "--out"},
       {"--printer-format", "--paper", "--o"}},
      {{"report", "r.json", "--printer-format", "pdf"}, {"--printer-format"}, {"--printer", "--out"}},
      {{"report", "-", "--out", "-"}, {"--out"}, {"--textbase"}},
      {{"report", "r.json", "--keys", "--today"}, {"--keys", "--today"}, {"--lang"}},
  };
  for (const Case& c : kCases) {
    Call call(c.words);
    const cli::OptionsNamed options = call.named();
    EXPECT_FALSE(options.every()) << c.words[2];
    for (const std::string& option : c.named) EXPECT_TRUE(options(option)) << c.words[2] << ": " << option;
    for (const std::string& option : c.not_named) EXPECT_FALSE(options(option)) << c.words[2] << ": " << option;
  }
  const std::vector<std::string> kEvery[] = {
      {"report", "--help"}, {"report", "r.json", "-h"}, {"--version"}, {"report", "r.json", "--copies", "-5"}};
  for (const std::vector<std::string>& words : kEvery) {
    Call call(words);
    const cli::OptionsNamed options = call.named();
    EXPECT_TRUE(options.every()) << words.back();
    EXPECT_TRUE(options("--paper")) << words.back();
  }
  EXPECT_TRUE(cli::OptionsNamed()("--paper"));
}

}  // namespace

}  // namespace affinity
