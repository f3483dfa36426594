// The explanation is the classification's own record: its letters are the
// letters the profile gives, its keys are the keys a real report run looks
// up, and what it shows changes with the values it names.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "affinity/run_inputs.h"
#include "api/run_inputs_state.h"
#include "chapters/chapters.h"
#include "chapters/explain_render.h"
#include "chapters/explanation.h"
#include "chapters/reachable_keys.h"
#include "control/driver.h"
#include "record/record_file.h"
#include "console/console.h"
#include "report/run_fixture.h"
#include "profile/profile.h"
#include "support/program.h"
#include "textbase/dictionary.h"
#include "textbase/text_base.h"

namespace affinity {

namespace {

const std::string kSampleBase = AFFINITY_BINARY_DIR "/textbase";
using testing_support::kToday;

// The explanation over the sample text base, read and checked as a run's
// inputs read it.
chapters::Explanation explain_with_sample(const HandOffRecord& record, const std::string& today) {
  const RecordDocument document(record);
  RunInputs::Given given;
  given.today = today;
  given.textbase_dir = kSampleBase;
  const RunInputs inputs(document, RunInputs::Use::kExplanation, std::move(given));
  const chapters::ExplainedBase base{*inputs.state().base_files, *inputs.state().dictionary};
  return chapters::explain(record, today, &base);
}

// A small deterministic generator, so a failing record can be made again.
class Numbers {
 public:
  explicit Numbers(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
  int below(int n) {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<int>((state_ >> 8) % static_cast<std::uint32_t>(n));
  }
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(static_cast<int>(N))];
  }

 private:
  std::uint32_t state_;
};

// Number texts that reach every digit, the masters, the karmic numbers and a
// digit 0.
const char* const kNumberTexts[] = {"",     "1",    "2",    "3",    "4",    "5",    "6",    "7",    "8",
                                    "9",    "11/2", "22/4", "13/4", "14/5", "16/7", "19/1", "10/1", "20/2",
                                    "12/3", "17/8", "31/4", "26/8", "28/1", "33/6", "27/9", "15/6", "18/9"};
// Main numbers whose main-number keys the report can look up, and others.
const char* const kMainNumbers[] = {"1",    "4",    "8",    "10/1", "13/4", "17/8", "19/1", "22",  "11",
                                    "22/4", "26/8", "28/1", "31/4", "3",    "5",    "6",    "7",   "9",
                                    "2",    "33/6", "11/2"};

// A record of two persons whose numbers, counts, main numbers and ages come
// from the generator; many of them are alike in most values, so that the
// letter rules meet their edges.
HandOffRecord generated_record(std::uint32_t seed) {
  Numbers n(seed);
  HandOffRecord record;
  record.output_device = "F";
  record.page_length = "66";
  record.top_margin = "0";
  record.report_names = {"JOHN", "MARY"};
  for (int p = 0; p < kPersons; ++p) {
    for (int v = 0; v < kNameVariants; ++v) {
      // Rows 0 to 3 companions, row 4 the core numbers.
      for (int row = 0; row <= kCoreRow; ++row) {
        for (auto& number : record.number_table[p][v][row]) number = n.below(3) == 0 ? "" : n.pick(kNumberTexts);
      }
      record.repeat_exclusion[p][v] = n.below(4) == 0 ? 1 : 0;
    }
    // Now and then the current name is the birth name.
    if (n.below(3) == 0) record.number_table[p][1] = record.number_table[p][0];
    for (int& count : record.letter_counts[p]) count = n.below(8);
    record.extra_number[p] = n.below(4);
    record.main_number[p] = n.pick(kMainNumbers);
    record.birth_dates[p] = "01-01-" + std::to_string(1950 + n.below(50));
  }
  return record;
}

// The keys looked up among `steps`, in order.
void add_lookups(const std::vector<report::KeyStep>& steps, std::vector<std::string>& keys) {
  for (const report::KeyStep& step : steps) {
    if (const auto* lookup = std::get_if<report::KeyLookup>(&step)) keys.push_back(lookup->key);
  }
}

std::vector<std::string> lookups_of(const chapters::Explanation& e) {
  std::vector<std::string> keys;
  for (const chapters::ChapterExplanation& chapter : e.chapters) add_lookups(chapter.keys, keys);
  return keys;
}

// The keys the whole report looks up for the record, on the "F" device.
std::vector<std::string> report_lookups(const HandOffRecord& generated) {
  report_testing::RunFixture f("F", kSampleBase);
  f.record = generated;
  f.dictionary = textbase::load_dictionary(kSampleBase + "/WORDS.TXT");
  std::vector<report::KeyStep> steps;
  f.run.key_steps = &steps;
  f.backend.keys.assign(10000, key::kPgDn);
  control::drive_report(f.run, kToday);
  std::vector<std::string> keys;
  add_lookups(steps, keys);
  return keys;
}

TEST(Explain, LettersAndKeysAreThoseOfTheClassificationAndOfARealRun) {
  std::set<std::pair<std::string, std::string>> reachable;
  for (const chapters::BaseKeys& base : chapters::reachable_keys()) {
    for (const chapters::ReachableKey& key : base.keys) reachable.insert({base.text_base_name, key.key});
  }
  textbase::TextBase sample(kSampleBase);
  std::set<std::string> letters_seen;

  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    const HandOffRecord record = generated_record(seed);
    const chapters::Explanation e = explain_with_sample(record, kToday);

    HandOffRecord profiled = record;
    const Profile profile = profile::compute_profile(profiled, kToday);
    const auto classified = chapters::classify_all(profile, profiled);
    ASSERT_EQ(classified.size(), e.chapters.size());
    for (std::size_t i = 0; i < classified.size(); ++i) {
      const chapters::ChapterExplanation& chapter = e.chapters[i];
      EXPECT_EQ(classified[i].first, chapter.code) << "seed " << seed;
      EXPECT_EQ(classified[i].second, chapter.letters) << "seed " << seed << " chapter " << chapter.code;
      for (int p = 0; p < kPersons; ++p) {
        const chapters::PersonTrace& person = chapter.classification.persons[p];
        letters_seen.insert(chapter.code + person.letter);
        const std::string where = "seed " + std::to_string(seed) + " chapter " + chapter.code + " person " +
                                  std::to_string(p);
        ASSERT_FALSE(person.tables.empty()) << where;
        // Each table's letter is set by its last matching row, or is its start.
        for (const chapters::RuleTableTrace& table : person.tables) {
          EXPECT_EQ(table.matched.empty() ? table.start : table.matched.back().letter, table.letter) << where;
          EXPECT_FALSE(table.values.empty()) << where;
        }
        if (person.tables.size() == 1) {
          EXPECT_EQ(person.tables[0].letter, person.letter) << where;
        } else {
          const bool from_a_name = person.letter == person.tables[0].letter || person.letter == person.tables[1].letter;
          EXPECT_TRUE(from_a_name || person.letter == "ERR") << where << ": " << person.letter;
        }
      }
    }

    const std::vector<std::string> run_keys = report_lookups(record);
    std::vector<std::string> want = {"HI", "I"};
    const std::vector<std::string> explained = lookups_of(e);
    want.insert(want.end(), explained.begin(), explained.end());
    EXPECT_EQ(want, run_keys) << "seed " << seed;

    for (const chapters::ChapterExplanation& chapter : e.chapters) {
      for (const report::KeyStep& any_step : chapter.keys) {
        const auto* lookup = std::get_if<report::KeyLookup>(&any_step);
        if (!lookup) continue;
        const report::KeyLookup& step = *lookup;
        const auto found = sample.find_passage(step.text_base_name, step.key);
        EXPECT_EQ(found.has_value(), step.found) << "seed " << seed << ": " << step.key;
        if (step.key.size() <= 6) {
          EXPECT_TRUE(reachable.count({step.text_base_name, step.key}))
              << "seed " << seed << ": " << step.text_base_name << " " << step.key << " is not listed";
        }
        if (step.found) {
          EXPECT_GT(step.lines, 0) << step.key;
        }
      }
    }
  }
  // The records reach far into the tables: unclassified persons included.
  for (const char* wanted : {"2P2ERR", "6P1ERR", "2P4U", "2P6G", "3P2S", "6P1W"}) {
    EXPECT_TRUE(letters_seen.count(wanted)) << wanted;
  }
}

// Without a text base no file is read and no lookup is said to be found.
TEST(Explain, WithoutATextBaseNothingIsFound) {
  const chapters::Explanation e = chapters::explain(generated_record(7), kToday);
  EXPECT_FALSE(e.with_text_base);
  ASSERT_EQ(7u, e.chapters.size());
  for (const chapters::ChapterExplanation& chapter : e.chapters) {
    ASSERT_FALSE(chapter.keys.empty()) << chapter.code;
    for (const report::KeyStep& step : chapter.keys) {
      const auto* lookup = std::get_if<report::KeyLookup>(&step);
      if (!lookup) continue;
      EXPECT_FALSE(lookup->found) << lookup->key;
      EXPECT_EQ(0, lookup->lines) << lookup->key;
    }
  }
}

// The sample's explanation as a whole: its bars (a score of 100 fills the
// bar), its lines (some exactly 80 columns wide), and each lookup with what
// the sample text base holds ("found, 1 line").
TEST(Explain, TheSampleReadsAsItsGoldenText) {
  const HandOffRecord sample = record::read_record_file(testing_support::sample_record()).record;
  const std::string text = chapters::explanation_text(explain_with_sample(sample, "06-15-2026"));
  const std::string golden =
      testing_support::read_file(std::string(AFFINITY_SOURCE_DIR) + "/tests/chapters/golden/sample_explanation.txt");
  std::istringstream want(golden), got(text);
  std::string want_line, got_line;
  for (int line = 1;; ++line) {
    const bool more_wanted = static_cast<bool>(std::getline(want, want_line));
    const bool more_got = static_cast<bool>(std::getline(got, got_line));
    if (!more_wanted && !more_got) break;
    if (want_line == got_line) continue;
    ADD_FAILURE() << "line " << line << " differs:\n  golden: " << want_line << "\n  now:    " << got_line;
    break;
  }
  EXPECT_TRUE(golden == text)
      << "regenerate with: affinity explain samples/record.json --today 06-15-2026 --textbase build/dev/textbase";
}

// Lines the sample does not show: a key of seven characters, and a key of
// the main-number family that the sample base lacks.
TEST(Explain, KeysTheBaseCannotHoldOrLacks) {
  struct Case {
    const char* name;
    std::function<void(HandOffRecord&)> change;
    const char* line;
  };
  const Case kCases[] = {
      {"a main number of three digits", [](HandOffRecord& r) { r.main_number[0] = "123/1"; },
       "    32MB123   never found: longer than six characters\n"},
      {"a main number outside the listed ones", [](HandOffRecord& r) { r.main_number[1] = "44"; },
       "    32NA44    MISSING from 3P2A\n"},
  };
  const HandOffRecord sample = record::read_record_file(testing_support::sample_record()).record;
  for (const Case& c : kCases) {
    HandOffRecord changed = sample;
    c.change(changed);
    const std::string text = chapters::explanation_text(explain_with_sample(changed, "06-15-2026"));
    EXPECT_NE(std::string::npos, text.find(c.line)) << c.name << "\n" << text;
  }
}

// The chapter's table, the person and the name the explanation shows for a
// value, and the rule that decided there.
struct Shown {
  std::string value;
  int rule = 0;
};

Shown shown(const chapters::Explanation& e, const std::string& code, int p, const std::string& table_name,
            const std::string& value_name) {
  for (const chapters::ChapterExplanation& chapter : e.chapters) {
    if (chapter.code != code) continue;
    for (const chapters::RuleTableTrace& table : chapter.classification.persons[p].tables) {
      if (table.name != table_name) continue;
      Shown out;
      for (const chapters::NamedValue& value : table.values) {
        if (value.name == value_name) out.value = value.value;
      }
      if (!table.matched.empty()) out.rule = table.matched.back().order;
      return out;
    }
  }
  return {};
}

// Changing one letter count or an extra number changes a value the
// explanation names, and the rule it shows.
TEST(Explain, AChangedCountOrExtraNumberShowsInANamedValueAndTheRule) {
  struct Case {
    const char* name;
    std::function<void(HandOffRecord&)> change;
    const char* chapter;
    int person;
    const char* table;
    const char* value;
    Shown before, after;
  };
  const Case kCases[] = {
      {"the first person's extra number 2 becomes 0", [](HandOffRecord& r) { r.extra_number[0] = 0; },
       "2P4", 0, "birth name", "2 mark", {"1", 9}, {"0", 6}},
      {"the second person's count of 9 becomes 5", [](HandOffRecord& r) { r.letter_counts[1][8] = 5; },
       "2P4", 1, "birth name", "6-9 mark", {"0", 5}, {"1", 6}},
      {"the first person's count of 8 becomes 3", [](HandOffRecord& r) { r.letter_counts[0][7] = 3; },
       "2P2", 0, "", "mark C", {"0", 3}, {"1", 4}},
  };
  const HandOffRecord sample = record::read_record_file(testing_support::sample_record()).record;
  for (const Case& c : kCases) {
    HandOffRecord changed = sample;
    c.change(changed);
    const Shown before = shown(chapters::explain(sample, kToday), c.chapter, c.person, c.table, c.value);
    const Shown after = shown(chapters::explain(changed, kToday), c.chapter, c.person, c.table, c.value);
    EXPECT_EQ(c.before.value, before.value) << c.name;
    EXPECT_EQ(c.before.rule, before.rule) << c.name;
    EXPECT_EQ(c.after.value, after.value) << c.name;
    EXPECT_EQ(c.after.rule, after.rule) << c.name;
  }
}

}  // namespace

}  // namespace affinity
