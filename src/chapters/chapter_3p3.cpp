// Chapter 3P3: the numbers 1 and 8 within indicator 1, per name variant; a
// single pair passage.
#include <cmath>

#include "chapters/key_scheme.h"
#include "chapters/report_chapters.h"
#include "control/number_text.h"
#include "control/run.h"
#include "output/layout.h"

namespace chapters {
namespace {

using profile::kBirth;
using profile::kCombined;
using profile::kCurrent;

struct Values {
  char level = 'D';  // combined level of indicator 1
  int weight = 0;    // W: core weights of the numbers ending in 1 or 8
  bool has_1 = false, has_8 = false;
  bool marked = false;
  bool main_flag = false;  // main number ends in 1 or 8 and is not 19
  bool repeat_4 = false;   // this variant repeats the 4
  bool karmic_13 = false;  // this variant carries the 13
  int count_1 = 0, count_8 = 0;

  bool high() const { return (level == 'A' && weight >= 50) || (level == 'B' && weight >= 60); }
  bool mid() const {
    return (level == 'A' && weight >= 20 && weight <= 49) || (level == 'B' && weight >= 10 && weight <= 59);
  }
  bool without_18() const { return (level == 'B' && weight == 0) || weak(level); }
  bool many_letters() const { return count_1 > 4 || count_8 > 2; }
};

// Every rule that holds sets the letter; the last one that holds decides.
const LetterRule<Values> kRules[] = {
    // order  letter  condition
    {1, "J", [](const Values& x) { return x.high() && x.has_1 && x.has_8 && !x.marked; }},
    {2, "K", [](const Values& x) { return x.high() && x.marked && !x.main_flag; }},
    {3, "L", [](const Values& x) { return x.high() && x.marked && x.main_flag; }},
    {4, "M", [](const Values& x) { return x.mid() && !x.marked; }},
    {5, "N", [](const Values& x) { return x.mid() && x.marked && !x.main_flag; }},
    {6, "N", [](const Values& x) { return x.level == 'A' && x.weight < 20 && !x.main_flag; }},
    {7, "P", [](const Values& x) { return x.mid() && x.marked && x.main_flag; }},
    {8, "P", [](const Values& x) { return x.level == 'A' && x.weight < 20 && x.main_flag; }},
    {9, "Q",
     [](const Values& x) {
       return !x.main_flag && x.level == 'B' && x.weight == 0 && !x.repeat_4 && !x.karmic_13;
     }},
    {10, "Q", [](const Values& x) { return !x.main_flag && x.level == 'C'; }},
    {11, "R",
     [](const Values& x) {
       return !x.main_flag && x.level == 'B' && x.weight == 0 && (x.karmic_13 || x.repeat_4);
     }},
    {12, "S", [](const Values& x) { return x.main_flag && x.level == 'B' && x.weight == 0; }},
    {13, "S", [](const Values& x) { return x.main_flag && x.level == 'C'; }},
    {14, "T", [](const Values& x) { return !x.main_flag && x.level == 'D'; }},
    {15, "U", [](const Values& x) { return x.main_flag && x.level == 'D'; }},
    {16, "N", [](const Values& x) { return x.without_18() && x.many_letters(); }},
    {17, "P", [](const Values& x) { return x.without_18() && x.many_letters() && x.main_flag; }},
};

// Tested once each, in order, on the key as the rows before left it.
const KeyRemap kPairKeys[] = {
    {{"33J-T"}, "33J-Q"},          {{"33J-U"}, "33J-S"},          {{"33K-T"}, "33K-Q"},
    {{"33K-U"}, "33K-S"},          {{"33L-T"}, "33L-Q"},          {{"33L-U"}, "33L-S"},
    {{"33M-T"}, "33M-Q"},          {{"33M-U"}, "33M-S"},          {{"33N-T"}, "33N-Q"},
    {{"33N-U"}, "33N-S"},          {{"33P-T"}, "33P-Q"},          {{"33P-U"}, "33P-S"},
    {{"33Q-T", "33T-T"}, "33Q-Q"}, {{"33Q-U", "33T-U"}, "33Q-S"}, {{"33R-U"}, "33R-S"},
    {{"33S-U", "33U-U"}, "33S-S"},
};

}  // namespace

std::string variant_letter_3p3(const control::HandOffRecord& record, const profile::PersonProfile& person,
                               int p, int v) {
  Values x;
  x.level = person.indicator_level[kCombined][1];
  for (int k = 0; k < control::kCorePositions; ++k) {
    const std::string_view digit = control::last_character(record.core_number(p, v, k));
    if (digit == "1") x.has_1 = true;
    if (digit == "8") x.has_8 = true;
    if (digit == "1" || digit == "8") x.weight += profile::kCoreWeights[k];
  }
  if (v == kCurrent && static_cast<float>(x.weight) > person.weight_cap[1]) {
    x.weight = static_cast<int>(std::lround(person.weight_cap[1]));
  }
  const auto& repeat = person.repeat_mark[v];
  const auto& combined_karmic = person.karmic_mark[kCombined];
  x.marked = repeat[1] > 0 || repeat[4] > 0 || repeat[8] > 0 || combined_karmic[1] == "19" ||
             combined_karmic[4] == "13";
  x.main_flag = digit_is_one_of(person.main_digit, "18") && control::number_value(record.main_number[p]) != 19;
  x.repeat_4 = repeat[4] > 0;
  x.karmic_13 = !person.karmic_mark[v][4].empty();
  x.count_1 = record.letter_count(p, 1);
  x.count_8 = record.letter_count(p, 8);
  return apply_rules<Values>(kRules, x, "");
}

std::string letter_3p3(const control::HandOffRecord& record, const profile::PersonProfile& person, int p) {
  return merge_by_rank(kRank3p3, variant_letter_3p3(record, person, p, kBirth),
                       variant_letter_3p3(record, person, p, kCurrent));
}

Letters classify_3p3(const profile::Profile& profile, const control::HandOffRecord& record) {
  return {letter_3p3(record, profile.persons[0], 0), letter_3p3(record, profile.persons[1], 1)};
}

std::string remap_3p3(std::string pair_key) { return remap_key(std::move(pair_key), kPairKeys); }

void chapter_3p3(control::ReportRun& run) {
  emit_chapter_heading(run, chapter("3P3").heading);
  run.chapter_letters = classify_3p3(run.profile, run.record);
  // Orders the letters, lower first, and fills the names in the pair passage.
  output::pair_heading(run);
  run.passage.fill_names = 1;
  run.passage.spacing_before = 0;
  emit_key(run, remap_3p3(pair_key("33", run.chapter_letters[0], run.chapter_letters[1])));
  output::chapter_separator(run);
}

}  // namespace chapters
