#include "chapters/chapters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "chapters/chapter_fixture.h"
#include "chapters/chapter_run.h"
#include "chapters/chapter_rules.h"
#include "chapters/reachable_keys.h"

namespace affinity {

namespace {

using namespace chapter_testing;
using Lines = std::vector<std::string>;

// Both persons alike, so that every chapter finds its pair passage.
Persons alike() {
  Persons x;
  x.without_noise();
  for (const int p : {0, 1}) x.as(p).level(5, 'B').level(6, 'B').level(1, 'C');
  return x;
}

// Letters that differ in every chapter, with main-number passages in 3P2.
Persons different() {
  Persons x;
  x.without_noise();
  x.as(0).level(0, 'A').level(5, 'A').level(9, 'A').level(1, 'A').main("13/4");
  x.cores(kBirth, {"1", "8", "", ""}).repeat(kBirth, 8);
  x.as(1).level(1, 'C').main("8");
  return x;
}

std::size_t line_of(const Lines& lines, const std::string& text) {
  return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), "     " + text) - lines.begin());
}

TEST(Chapters, RunInTheDriversOrder) {
  ChapterRun run(alike());
  chapters::run_chapters(run.run);
  const Keys keys = run.looked_up();
  Keys headings;
  std::copy_if(keys.begin(), keys.end(), std::back_inserter(headings),
               [](const std::string& key) { return key[0] == 'H'; });
  EXPECT_EQ((Keys{"H2P2", "H2P1", "H2P4", "H2P6", "H3P2", "H3P3", "H6P1"}), headings);
}

TEST(Chapters, OnPaperTheSecondOfAPairIsSpacedAndFollowedByASeparator) {
  ChapterRun run(alike(), "P");
  chapters::run_chapters(run.run);
  const Lines lines = run.printed_lines();
  const Lines three_blank(3, "");
  // The second chapter of each pair: three blank lines after the pair passage before it.
  for (const char* heading : {"WAYS OF THINKING", "WORK AND AMBITION", "OLD LESSONS, NEW CHANCES"}) {
    const std::size_t at = line_of(lines, heading);
    ASSERT_LT(at, lines.size()) << heading;
    EXPECT_EQ(three_blank, Lines(lines.begin() + static_cast<long>(at) - 3, lines.begin() + static_cast<long>(at)))
        << heading;
    EXPECT_NE("", lines[at - 4]) << heading;
  }
  // A separator after 2P1, 2P6 and 3P3, and nowhere else.
  std::vector<std::size_t> stars;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("**********") != std::string::npos) stars.push_back(i);
  }
  ASSERT_EQ(3u, stars.size());
  const char* kBetween[][2] = {{"WAYS OF THINKING", "DAILY LIFE TOGETHER"},
                               {"WORK AND AMBITION", "TALKING AND LISTENING"},
                               {"OLD LESSONS, NEW CHANCES", "SHARED PURPOSE"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_LT(line_of(lines, kBetween[i][0]), stars[i]) << kBetween[i][0];
    EXPECT_GT(line_of(lines, kBetween[i][1]), stars[i]) << kBetween[i][1];
  }
}

TEST(Chapters, NamesAreFilledWhereverAPassageHasPlaceholders) {
  for (const Persons& persons : {alike(), different()}) {
    ChapterRun run(persons, "P");
    chapters::run_chapters(run.run);
    for (const std::string& line : run.printed_lines()) {
      EXPECT_EQ(std::string::npos, line.find("xxxxxx")) << line;
    }
  }
}

// Each heading opens its section at its own level, after its own spacing: on
// paper the heading line stays on the page when the count reaches exactly the
// limit of its level (49, 46, 44, 42 for levels 1 to 4), and starts a new page
// one line later.
TEST(Chapters, HeadingsOpenTheirSectionsAtTheirLevel) {
  struct Case {
    const char* name;
    const char* code;
    const char* heading;
    int last_count_that_fits;  // the limit less the spacing and the heading line
  };
  const Case kCases[] = {
      {"2P2: level 4, no spacing", "2P2", "EMOTIONAL HARMONY", 41},
      {"2P1: level 1, three blank lines", "2P1", "WAYS OF THINKING", 45},
      {"2P4: level 4, no spacing", "2P4", "DAILY LIFE TOGETHER", 41},
      {"2P6: level 1, three blank lines", "2P6", "WORK AND AMBITION", 45},
      {"3P2: level 4, no spacing", "3P2", "TALKING AND LISTENING", 41},
      {"3P3: level 1, three blank lines", "3P3", "OLD LESSONS, NEW CHANCES", 45},
      {"6P1: level 3, no spacing", "6P1", "SHARED PURPOSE", 43},
  };
  for (const Case& c : kCases) {
    for (const int extra : {0, 1}) {
      ChapterRun run(alike(), "P");
      run.run.paper.line_count = c.last_count_that_fits + extra;
      chapters::run_chapter(run.run, chapters::chapter(c.code));
      const std::size_t at = run.printed.find(c.heading);
      ASSERT_NE(std::string::npos, at) << c.name;
      const bool new_page = run.printed.find('\f') < at;
      EXPECT_EQ(extra == 1, new_page) << c.name << ", count " << c.last_count_that_fits + extra;
    }
  }
}

// The pair passage names the persons in the order of its letters: when the
// pair-order rule exchanges the letters, "/1" is the second person.
TEST(Chapters, PairPassagesNameThePersonsInLetterOrder) {
  struct Case {
    const char* name;
    const char* code;
    void (*first)(Persons&);
    void (*second)(Persons&);
    const char* line;
  };
  auto j_2p2 = [](Persons& x) { x.level(5, 'A').level(6, 'C'); };
  auto n_2p2 = [](Persons& x) { x.level(5, 'A').level(6, 'C').repeat(kBirth, 8); };
  auto t_3p2 = [](Persons& x) { x.level(1, 'C'); };
  auto j_3p2 = [](Persons& x) { x.level(1, 'A').cores(kBirth, {"1", "", "", ""}); };
  auto q_3p3 = [](Persons& x) { x.level(1, 'C'); };
  auto j_3p3 = [](Persons& x) { x.level(1, 'A').cores(kBirth, {"1", "8", "", ""}); };
  auto k_6p1 = [](Persons& x) { x.level(0, 'B').level(1, 'A').level(2, 'D').level(3, 'A'); };
  auto s_6p1 = [](Persons& x) { x.level(0, 'B').level(1, 'D').level(2, 'D').level(3, 'A'); };
  const Case kCases[] = {
      {"2P2 J and N", "2P2", j_2p2, n_2p2, "John brings an open and generous heart,"},
      {"2P2 N and J, exchanged", "2P2", n_2p2, j_2p2, "Mary brings an open and generous heart,"},
      {"3P2 T and J, exchanged", "3P2", t_3p2, j_3p2, "Mary brings clear and confident speech,"},
      {"3P3 Q and J, exchanged", "3P3", q_3p3, j_3p3,
       "Mary brings self-reliance and a sure hand with money,"},
      {"6P1 K and S", "6P1", k_6p1, s_6p1, "John brings practical effort joined to insight,"},
      {"6P1 S and K, exchanged", "6P1", s_6p1, k_6p1,
       "Mary brings practical effort joined to insight,"},
  };
  for (const Case& c : kCases) {
    Persons x;
    x.without_noise();
    c.first(x.as(0));
    c.second(x.as(1));
    ChapterRun run(x, "P");
    chapters::run_chapter(run.run, chapters::chapter(c.code));
    const Lines lines = run.printed_lines();
    EXPECT_LT(line_of(lines, c.line), lines.size()) << c.name;
  }
}

// The letters the record's report names give, in place of a classification,
// so that a chapter's row can be run over any pair of letters.
chapters::Letters letters_of_the_names(const Profile&, const HandOffRecord& record,
                                       chapters::ClassifyTrace*) {
  return {record.report_names[0], record.report_names[1]};
}

// Each row, run over every pair of letters its classification can give (and
// in 3P2 over every level of indicator 1 and every listed main number), looks
// up exactly the keys that the list of reachable keys gives for its base: the
// run and the list read the same row.
TEST(Chapters, EachRowLooksUpExactlyTheKeysListedForIt) {
  std::set<std::pair<std::string, std::string>> listed, looked_up;
  for (const chapters::BaseKeys& base : chapters::reachable_keys()) {
    for (const chapters::ReachableKey& key : base.keys) listed.insert({base.text_base_name, key.key});
  }
  listed.erase({"6P1A", "HI"});  // the introduction's, which the driver looks up
  listed.erase({"6P1A", "I"});
  auto run_row = [&](const chapters::Chapter& row, const Persons& persons, const std::string& first,
                     const std::string& second) {
    ChapterRun run(persons);
    run.record.report_names = {first, second};
    chapters::Chapter by_names = row;
    by_names.classify_letters = letters_of_the_names;
    for (const std::string& key : run.keys_of([&](report::RunState& r) { chapters::run_chapter(r, by_names); })) {
      if (key.size() <= 6) looked_up.insert({std::string(row.heading.text_base_name), key});
    }
  };
  for (const chapters::Chapter& row : chapters::chapter_table()) {
    const std::vector<std::string> letters = row.letters();
    for (const std::string& first : letters) {
      for (const std::string& second : letters) {
        if (row.pair_occurs && !row.pair_occurs(first, second)) continue;
        Persons x;
        x.without_noise();
        run_row(row, x, first, second);
      }
    }
    if (!row.main_number_passages) continue;
    for (const char level : {'A', 'B', 'C', 'D'}) {
      for (const int number : chapters::kMainNumbers) {
        // Equal letters and one key for both; different letters, each person's own.
        for (const char* second : {"J", "K"}) {
          Persons x;
          x.without_noise();
          for (const int p : {0, 1}) x.as(p).level(1, level).main(std::to_string(number) + "/1");
          if (number == 1 || number == 4) x.as(1).main(number == 1 ? "8" : "22/4");
          run_row(row, x, "J", second);
        }
      }
    }
  }
  std::vector<std::pair<std::string, std::string>> never_looked_up, not_listed;
  std::set_difference(listed.begin(), listed.end(), looked_up.begin(), looked_up.end(),
                      std::back_inserter(never_looked_up));
  std::set_difference(looked_up.begin(), looked_up.end(), listed.begin(), listed.end(),
                      std::back_inserter(not_listed));
  for (const auto& [base, key] : never_looked_up) ADD_FAILURE() << base << ": " << key << " is listed, never looked up";
  for (const auto& [base, key] : not_listed) ADD_FAILURE() << base << ": " << key << " is looked up, not listed";
  EXPECT_GT(looked_up.size(), 400u);
}

// With the first person's part of the record full of values that change
// every letter, classifying both persons gives each the letter of their own
// profile and their own part of the record.
TEST(Chapters, EachPersonIsClassifiedFromTheirOwnValues) {
  using LetterOf = std::string (*)(const HandOffRecord&, const PersonProfile&, int,
                                   chapters::PersonTrace*);
  struct Case {
    const char* code;
    LetterOf letter;
  };
  const Case kCases[] = {
      {"2P2", chapters::letter_2p2}, {"2P1", chapters::letter_2p1}, {"2P4", chapters::letter_2p4},
      {"2P6", chapters::letter_2p6}, {"3P2", chapters::letter_3p2}, {"3P3", chapters::letter_3p3},
  };
  Persons x;  // noise in the first person's record
  x.as(0).level(9, 'A').level(5, 'B');
  x.as(1).level(0, 'A').level(5, 'A').level(1, 'C').level(6, 'C').level(9, 'A').repeat(kBirth, 6).repeat(kCurrent, 6);
  const auto& persons = x.profile.persons;
  for (const Case& c : kCases) {
    const std::string first = c.letter(x.record, persons[0], 0, nullptr);
    const std::string second = c.letter(x.record, persons[1], 1, nullptr);
    // The persons are far enough apart that a mixed-up person or record shows.
    ASSERT_NE(second, c.letter(x.record, persons[1], 0, nullptr)) << c.code;
    ASSERT_NE(second, c.letter(x.record, persons[0], 1, nullptr)) << c.code;
    ASSERT_NE(first, c.letter(x.record, persons[0], 1, nullptr)) << c.code;
    EXPECT_EQ((chapters::Letters{first, second}), chapters::chapter(c.code).classify(x.profile, x.record)) << c.code;
  }
}

}  // namespace

}  // namespace affinity
