#pragma once

// A chapter run on the "F" device (lines are counted, shown nowhere) over an
// empty text base folder, with every key emit_passage looks up traced.

#include <string>
#include <vector>

#include "chapters/chapter_fixture.h"
#include "output/run_fixture.h"

namespace chapter_testing {

using Keys = std::vector<std::string>;

struct ChapterRun {
  explicit ChapterRun(const Persons& persons) {
    fx.run.profile.persons = persons.profile.persons;
    control::HandOffRecord& record = fx.record;
    record.letter_counts = persons.record.letter_counts;
    record.extra_number = persons.record.extra_number;
    record.main_number = persons.record.main_number;
    record.number_table = persons.record.number_table;
    fx.run.lookup_trace = &trace;
  }

  // Runs the chapter and gives the keys it looked up, in order.
  template <typename Chapter>
  Keys keys_of(Chapter chapter) {
    chapter(fx.run);
    return trace;
  }

  output_testing::RunFixture fx{"F"};
  Keys trace;
};

}  // namespace chapter_testing
