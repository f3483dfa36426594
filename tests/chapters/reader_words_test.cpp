// A person's chapter letter in their own terms: every row of every chapter's
// letter table says in plain words what it reads of the person's numbers,
// and the web page's sentence is made of the deciding rows' words and the
// marks that held.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "chapters/chapters.h"
#include "chapters/explanation.h"
#include "chapters/reader_words.h"
#include "profile/profile.h"
#include "record/record_file.h"
#include "support/program.h"

namespace affinity {

namespace {

using testing_support::kToday;

// The practitioner's terms, which stand in the smaller lines, not in a
// reader's words.
const char* const kPractitionerTerms[] = {"level", "grade", "mark", "flag", "rule", "indicator", " W ",
                                          "L is",  "high",  "mid,", "(A",   "B)",   "ERR"};

// Every row of every chapter is worded for a reader: in words of its own
// within the chapter, none of them the practitioner's. A chapter that reads
// each name with its own table words its rows of "the" numbers, as the web
// page puts "in your birth name" before them; one that reads the person
// words them of "your" numbers.
TEST(ReaderWords, EveryRuleOfEveryChapterIsWordedForAReader) {
  HandOffRecord sample = record::read_record_file(testing_support::sample_record()).record;
  const Profile profile = profile::compute_profile(sample, kToday);
  for (const chapters::Chapter& chapter : chapters::chapter_table()) {
    chapters::ClassifyTrace trace;
    chapter.classify(profile, sample, &trace);
    const bool per_name = !trace.persons[0].tables.front().name.empty();
    const std::vector<chapters::MatchedRule> rules = chapter.rules();
    ASSERT_FALSE(rules.empty()) << chapter.code;
    std::set<std::string> seen;
    for (const chapters::MatchedRule& rule : rules) {
      const std::string where = std::string(chapter.code) + " rule " + std::to_string(rule.order);
      ASSERT_FALSE(rule.reader.empty()) << where;
      EXPECT_TRUE(seen.insert(rule.reader).second) << where << " reads as another rule: " << rule.reader;
      EXPECT_NE(rule.reader, rule.condition) << where;
      for (const char* term : kPractitionerTerms) {
        EXPECT_EQ(std::string::npos, rule.reader.find(term)) << where << " says \"" << term << "\": " << rule.reader;
      }
      if (per_name) {
        EXPECT_FALSE(rule.reader.starts_with("your")) << where << ": " << rule.reader;
      } else {
        EXPECT_NE(std::string::npos, rule.reader.find("your")) << where << ": " << rule.reader;
      }
    }
  }
}

chapters::RuleTableTrace table(std::string name, std::string letter, int order, std::string reader,
                               std::vector<std::string> steps = {}) {
  chapters::RuleTableTrace t;
  t.name = std::move(name);
  t.steps = std::move(steps);
  t.letter = letter;
  if (order > 0) t.matched = {{order, letter, "the condition", std::move(reader)}};
  return t;
}

// How the sentence is put together from the tables of a person.
TEST(ReaderWords, TheSentenceTellsEachTableAndTheMarksThatHeld) {
  struct Case {
    const char* name;
    std::vector<chapters::RuleTableTrace> tables;
    std::string letter;
    std::string words;
  };
  const Case kCases[] = {
      {"one table",
       {table("", "V", 10, "your 2-6-9 and 3-5 numbers are weak", {"mark A 1: repeat mark of 9 above 0"})},
       "V",
       "your 2-6-9 and 3-5 numbers are weak; your name repeats the number 9"},
      {"one table that no rule held", {table("", "ERR", 0, "")}, "ERR",
       "your numbers fit none of the chapter's patterns"},
      {"both names by one rule",
       {table("birth name", "T", 9, "the 1-4-8 numbers are weak"),
        table("current name", "T", 9, "the 1-4-8 numbers are weak")},
       "T",
       "in both your names the 1-4-8 numbers are weak, giving \"T\""},
      {"each name its own letter, the marks of each",
       {table("birth name", "Q", 5, "the 1-4-8 numbers are strong", {"2 mark 1: extra number 2"}),
        table("current name", "S", 7, "the 1-4-8 numbers stand out", {"2 mark 1: letter count of 2 above 3"})},
       "S",
       "in your birth name the 1-4-8 numbers are strong, giving \"Q\"; in your current name the 1-4-8 numbers "
       "stand out, giving \"S\"; \"S\" counts over \"Q\"; your birth name has the extra number 2; your current "
       "name has the number 2 more than three times"},
      {"a name that no rule held",
       {table("birth name", "", 0, ""), table("current name", "U", 11, "the 2-6-9, 7 and 22 numbers are weak")},
       "U",
       "your birth name fits none of the chapter's patterns; in your current name the 2-6-9, 7 and 22 numbers are "
       "weak, giving \"U\""},
  };
  for (const Case& c : kCases) {
    chapters::PersonTrace person;
    person.tables = c.tables;
    person.letter = c.letter;
    EXPECT_EQ(c.words, chapters::reader_words(person)) << c.name;
  }
}

}  // namespace

}  // namespace affinity
