// Chapter 2P4: the strength of the 2-6-9 digits and the 7 and 22 numbers,
// and the digit 7, per name variant.
#include "chapters/key_scheme.h"
#include "chapters/report_chapters.h"
#include "control/run.h"

namespace chapters {
namespace {

using profile::kBirth;
using profile::kCurrent;

struct Values {
  char main_level = 'D';   // the 2-6-9 and 7/22 numbers, "A" to "D"
  char seven_level = 'D';  // the digit 7, "B" to "D"
  bool mark_2 = false;     // a sign of the digit 2
  bool mark_69 = false;    // a sign of the digits 6 or 9
  bool plain() const { return !mark_2 && seven_level == 'D'; }
  bool marked() const { return mark_2 || seven_level == 'B' || seven_level == 'C'; }
  bool some_seven() const { return seven_level == 'B' || seven_level == 'C'; }
};

// Exactly one rule holds for every variant.
const LetterRule<Values> kRules[] = {
    // order  letter  main level, 6-9 mark, further condition
    {1, "J", [](const Values& x) { return x.main_level == 'A' && !x.mark_69 && x.plain(); }},
    {2, "K", [](const Values& x) { return x.main_level == 'A' && x.mark_69 && x.plain(); }},
    {3, "L", [](const Values& x) { return x.main_level == 'A' && !x.mark_69 && x.marked(); }},
    {4, "N", [](const Values& x) { return x.main_level == 'A' && x.mark_69 && x.marked(); }},
    {5, "Q", [](const Values& x) { return x.main_level == 'B' && !x.mark_69 && x.plain(); }},
    {6, "R", [](const Values& x) { return x.main_level == 'B' && x.mark_69 && x.plain(); }},
    {7, "S", [](const Values& x) { return x.main_level == 'B' && !x.mark_69 && x.marked(); }},
    {8, "S", [](const Values& x) { return weak(x.main_level) && !x.mark_69 && x.some_seven(); }},
    {9, "T", [](const Values& x) { return x.main_level == 'B' && x.mark_69 && x.marked(); }},
    {10, "T", [](const Values& x) { return weak(x.main_level) && x.mark_69 && x.some_seven(); }},
    {11, "U", [](const Values& x) { return x.main_level == 'C' && x.seven_level == 'D'; }},
    {12, "V", [](const Values& x) { return x.main_level == 'D' && x.seven_level == 'D'; }},
};

// Tested once each, in order, on the key as the rows before left it.
const KeyRemap kPairKeys[] = {
    {{"24J-V", "24K-U", "24K-V", "24L-U", "24L-V", "24N-U", "24N-V", "24Q-U", "24Q-V"}, "24J-U"},
    {{"24L-T"}, "24L-S"},
    {{"24R-V", "24R-U"}, "24J-U"},
    {{"24S-V", "24S-U"}, "24J-U"},
    {{"24T-V", "24T-U"}, "24J-U"},
};

}  // namespace

std::string variant_letter_2p4(const control::HandOffRecord& record, const profile::PersonProfile& person,
                               int p, int v) {
  const auto& repeat = person.repeat_mark[v];
  Values x;
  x.mark_2 = repeat[2] > 0 || record.letter_count(p, 2) > 3 || record.extra_number[p] == 2;
  x.mark_69 = repeat[6] > 0 || repeat[9] > 0 || record.letter_count(p, 9) > 4;

  // Each test that holds sets the level, so the stronger reading wins.
  const int s7 = person.indicator_score[v][7];
  const char l9 = person.indicator_level[v][9];
  if ((s7 > 10 && s7 < 30) || l9 == 'C') x.main_level = 'C';
  if ((s7 >= 30 && s7 < 70) || l9 == 'B') x.main_level = 'B';
  if (s7 >= 70 || l9 == 'A') x.main_level = 'A';

  const int s4 = person.indicator_score[v][4];
  const std::string& karmic_7 = person.karmic_mark[v][7];
  if ((karmic_7.empty() && s4 >= 30 && s4 < 40) || (s4 >= 20 && s4 < 30)) x.seven_level = 'C';
  if ((karmic_7.empty() && s4 >= 40) || (karmic_7 == "16" && s4 >= 30)) x.seven_level = 'B';

  if (weak(x.main_level) && digit_is_one_of(person.main_digit, "962") && person.age > 39) {
    x.main_level = 'B';
  }
  return apply_rules<Values>(kRules, x, "");
}

std::string letter_2p4(const control::HandOffRecord& record, const profile::PersonProfile& person, int p) {
  return merge_by_rank(kRank2p4, variant_letter_2p4(record, person, p, kBirth),
                       variant_letter_2p4(record, person, p, kCurrent));
}

Letters classify_2p4(const profile::Profile& profile, const control::HandOffRecord& record) {
  Letters letters{letter_2p4(record, profile.persons[0], 0), letter_2p4(record, profile.persons[1], 1)};
  if (letters[0] == "V" && letters[1] == "V") letters = {"U", "U"};
  return letters;
}

std::string remap_2p4(std::string pair_key) { return remap_key(std::move(pair_key), kPairKeys); }

void chapter_2p4(control::ReportRun& run) {
  emit_chapter_heading(run, chapter("2P4").heading);
  run.chapter_letters = classify_2p4(run.profile, run.record);
  letter_passage_sequence(run, "24");
  run.passage.passage_key = remap_2p4(run.passage.passage_key);
  textbase::emit_passage(run);
}

}  // namespace chapters
