// Chapter 2P2: the balance of the 2-6-9 and 3-5 digits (indicator 5) with the
// 1-4-8 and 7 digits (indicator 6).
#include "chapters/key_scheme.h"
#include "chapters/report_chapters.h"
#include "control/number_text.h"
#include "control/run.h"

namespace chapters {
namespace {

using profile::kBirth;
using profile::kCombined;
using profile::kCurrent;

struct GroupMarks {
  bool a = false;  // digits 2, 6, 9
  bool b = false;  // digits 3, 5
  bool c = false;  // digits 1, 4, 7, 8
  int score() const { return (a ? 2 : 0) + (b ? 1 : 0); }
};

GroupMarks variant_marks(const control::HandOffRecord& record, const profile::PersonProfile& person,
                         int p, int v) {
  const auto& repeat = person.repeat_mark[v];
  const auto& karmic = person.karmic_mark[v];
  auto count = [&](int d) { return record.letter_count(p, d); };
  GroupMarks marks;
  marks.a = repeat[2] > 0 || count(2) > 3 || repeat[6] > 0 || count(6) > 3 || repeat[9] > 0 ||
            count(9) > 4;
  marks.b = repeat[3] > 0 || repeat[5] > 0 || !karmic[5].empty() || count(3) > 3 || count(5) > 6;
  // The birth name's first core number decides for both variants.
  const bool birth_first_seven = control::last_character(record.core_number(p, kBirth, 0)) == "7";
  marks.c = repeat[1] > 0 || !karmic[1].empty() || repeat[4] > 0 || !karmic[4].empty() ||
            repeat[8] > 0 || count(1) > 4 || count(4) > 3 || count(8) > 2 || birth_first_seven ||
            repeat[7] > 0 || !karmic[7].empty() || count(7) > 2;
  return marks;
}

// The working values the letter rules read.
struct Values {
  char first = 'D';   // adjusted level of indicator 5
  char second = 'D';  // adjusted level of indicator 6
  bool a = false, b = false, c = false;  // the combined marks
  bool marks_are(bool want_a, bool want_b, bool want_c) const {
    return a == want_a && b == want_b && c == want_c;
  }
};

// Every rule that holds sets the letter; the last one that holds decides.
// No two of them hold at once.
const LetterRule<Values> kRules[] = {
    // order  letter  rule
    {1, "J", [](const Values& x) { return x.first == 'A' && weak(x.second) && !x.c; }},
    {2, "N", [](const Values& x) { return x.first == 'A' && weak(x.second) && x.c; }},
    {3, "P",
     [](const Values& x) {
       return !x.c && x.b &&
              ((x.first == 'B' && weak(x.second)) || (x.first == 'A' && x.second == 'B'));
     }},
    {4, "Q", [](const Values& x) { return x.first == 'A' && x.second == 'B' && x.b && x.c; }},
    {5, "R", [](const Values& x) { return x.first == 'A' && x.second == 'B' && !x.b && x.c; }},
    {6, "S",
     [](const Values& x) {
       return !x.c && !x.b &&
              ((x.first == 'B' && weak(x.second)) || (x.first == 'A' && x.second == 'B'));
     }},
    {7, "T",
     [](const Values& x) {
       return x.first == 'B' && (x.second == 'B' || (weak(x.second) && x.c));
     }},
    {8, "U",
     [](const Values& x) {
       return x.second == 'A' &&
              (x.first == 'B' ||
               (x.first == 'C' && (x.marks_are(1, 0, 1) || x.marks_are(1, 1, 0) ||
                                   x.marks_are(0, 0, 0) || x.marks_are(1, 0, 0))));
     }},
    {9, "V",
     [](const Values& x) {
       return x.second == 'A' && x.first == 'C' &&
              (x.marks_are(1, 1, 1) || x.marks_are(0, 0, 1) || x.marks_are(0, 1, 0) ||
               x.marks_are(0, 1, 1));
     }},
    {10, "V", [](const Values& x) { return x.second == 'A' && x.first == 'D' && !x.b; }},
    {11, "V", [](const Values& x) { return x.second == 'A' && x.first == 'D' && x.b && !x.a; }},
};

}  // namespace

std::string letter_2p2(const control::HandOffRecord& record, const profile::PersonProfile& person, int p) {
  const GroupMarks birth = variant_marks(record, person, p, kBirth);
  const GroupMarks current = variant_marks(record, person, p, kCurrent);
  const auto& level = person.indicator_level;

  Values x;
  x.a = birth.a;
  x.b = birth.b;
  const char birth_level = level[kBirth][5];
  const char current_level = level[kCurrent][5];
  if (birth_level > current_level || (birth_level == current_level && birth.score() < current.score())) {
    x.a = current.a;
    x.b = current.b;
  }
  x.first = level[kCombined][5];
  if ((x.first == 'A' || x.first == 'B' || x.first == 'C') &&
      ((birth.b && current.a) || (current.b && birth.a))) {
    x.a = true;
    x.b = true;
  }
  if (person.age > 39 && x.first == 'C' && digit_is_one_of(person.main_digit, "26935")) x.first = 'B';
  x.second = level[kCombined][6];
  x.c = birth.c || current.c;
  if (person.age > 39 && x.second == 'C' && digit_is_one_of(person.main_digit, "1487")) x.second = 'B';

  return apply_rules<Values>(kRules, x);
}

Letters classify_2p2(const profile::Profile& profile, const control::HandOffRecord& record) {
  return {letter_2p2(record, profile.persons[0], 0), letter_2p2(record, profile.persons[1], 1)};
}

void chapter_2p2(control::ReportRun& run) {
  emit_chapter_heading(run, chapter("2P2").heading);
  run.chapter_letters = classify_2p2(run.profile, run.record);
  letter_passage_sequence(run, "22");
  textbase::emit_passage(run);
}

}  // namespace chapters
