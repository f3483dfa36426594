#pragma once

// A chapter run over the sample text base built with the program, on the "F"
// device (lines are counted and shown nowhere) or on a printer that collects
// its bytes, with every step of its keys noted (key_steps).

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "chapters/chapter_fixture.h"
#include "chapters/chapters.h"
#include "report/key_step.h"
#include "report/run.h"
#include "console/console.h"
#include "report/pager.h"
#include "report/run_fixture.h"
#include "textbase/dictionary.h"
#include "textbase/text_base.h"

namespace affinity {

namespace chapter_testing {

using Keys = std::vector<std::string>;

struct ChapterRun : report_testing::RunFixture {
  explicit ChapterRun(const Persons& persons, const std::string& device = "F")
      : RunFixture(device, kSampleBase) {
    record.top_margin = "0";
    dictionary = textbase::load_dictionary(kSampleBase + "/WORDS.TXT");
    record.letter_counts = persons.record.letter_counts;
    record.extra_number = persons.record.extra_number;
    record.main_number = persons.record.main_number;
    record.number_table = persons.record.number_table;

    run.profile.persons = persons.profile.persons;
    run.profile.persons[0].heading_name = "JOHN";
    run.profile.persons[1].heading_name = "MARY";
    report::start_output(run);
    run.key_steps = &steps;
    // Page prompts on the "F" device go on to the next page.
    backend.keys.assign(100, key::kPgDn);
  }

  // Runs the chapter and gives the keys it looked up, in order.
  template <typename Chapter>
  Keys keys_of(Chapter chapter) {
    chapter(run);
    return looked_up();
  }

  // Every key looked up so far, in order.
  Keys looked_up() const {
    Keys keys;
    for (const report::KeyStep& step : steps) {
      if (const auto* lookup = std::get_if<report::KeyLookup>(&step)) keys.push_back(lookup->key);
    }
    return keys;
  }

  inline static const std::string kSampleBase = AFFINITY_BINARY_DIR "/textbase";
  std::vector<report::KeyStep> steps;
};

// The run of the chapter with `code`, as the driver runs it.
inline auto chapter_of(std::string_view code) {
  return [&chapter = chapters::chapter(code)](report::RunState& run) { chapters::run_chapter(run, chapter); };
}

// A row of a passage-order table: the values set on each person, the keys the
// chapter must look up, in order.
struct RunCase {
  const char* name;
  void (*first)(Persons&);
  void (*second)(Persons&);
  Keys want;
};

// Runs the chapter once for each row, on persons without other marks.
template <typename Chapter, std::size_t N>
void expect_passage_keys(const RunCase (&cases)[N], Chapter chapter) {
  for (const RunCase& c : cases) {
    Persons x;
    x.without_noise();
    c.first(x.as(0));
    c.second(x.as(1));
    ChapterRun run(x);
    EXPECT_EQ(c.want, run.keys_of(chapter)) << c.name;
  }
}

}  // namespace chapter_testing

}  // namespace affinity
