// Chapter 6P1, the closing chapter: which of the four digit families
// (indicators 0 to 3) are strong in each person.
#include "chapters/key_scheme.h"
#include "chapters/report_chapters.h"
#include "control/run.h"
#include "output/layout.h"

namespace chapters {
namespace {

using profile::kCombined;

// The combined levels of the families.
struct Values {
  char c = 'D';  // indicator 0: 2, 6, 9
  char p = 'D';  // indicator 1: 1, 4, 8
  char e = 'D';  // indicator 2: 3, 5
  char s = 'D';  // indicator 3: 7, 11, 22
};

bool is_a(char level) { return level == 'A'; }
bool is_b(char level) { return level == 'B'; }
bool not_a(char level) { return level > 'A'; }
// One of the two is "B" and the other weak.
bool b_and_weak(char one, char other) { return (is_b(one) && weak(other)) || (is_b(other) && weak(one)); }
// One of the two is "A" and the other "B".
bool a_and_b(char one, char other) { return (is_a(one) && is_b(other)) || (is_a(other) && is_b(one)); }

// Every rule that holds sets the letter; the last one that holds decides.
// Row 0 is tested before the others.
const LetterRule<Values> kRules[] = {
    // order  letter  condition
    {0, "E", [](const Values& x) { return is_b(x.c) && weak(x.p) && weak(x.e) && weak(x.s); }},
    {1, "E", [](const Values& x) { return is_a(x.c) && weak(x.p) && weak(x.e) && weak(x.s); }},
    {2, "F", [](const Values& x) { return is_a(x.p) && weak(x.c) && weak(x.e) && weak(x.s); }},
    {3, "G", [](const Values& x) { return is_a(x.e) && weak(x.c) && weak(x.p) && weak(x.s); }},
    {4, "H", [](const Values& x) { return is_a(x.s) && weak(x.c) && weak(x.p) && weak(x.e); }},
    {5, "J", [](const Values& x) { return is_a(x.c) && is_a(x.s) && not_a(x.p) && not_a(x.e); }},
    {6, "K", [](const Values& x) { return is_a(x.p) && is_a(x.s) && not_a(x.c) && not_a(x.e); }},
    {7, "Q",
     [](const Values& x) {
       return ((is_b(x.c) && strong(x.p)) || (is_b(x.p) && is_a(x.c))) && weak(x.e) && weak(x.s);
     }},
    {8, "Q", [](const Values& x) { return is_b(x.p) && strong(x.c) && b_and_weak(x.e, x.s); }},
    {9, "Q", [](const Values& x) { return is_a(x.p) && is_b(x.c) && is_b(x.e) && weak(x.s); }},
    {10, "R",
     [](const Values& x) {
       return ((is_b(x.c) && strong(x.e)) || (is_b(x.e) && is_a(x.c))) && weak(x.p) && weak(x.s);
     }},
    {11, "R", [](const Values& x) { return is_b(x.c) && is_b(x.e) && is_b(x.s) && weak(x.p); }},
    {12, "S",
     [](const Values& x) {
       return ((is_b(x.c) && strong(x.s)) || (is_b(x.s) && is_a(x.c))) && weak(x.p) && weak(x.e);
     }},
    {13, "S", [](const Values& x) { return is_b(x.c) && is_a(x.s) && b_and_weak(x.p, x.e); }},
    {14, "S", [](const Values& x) { return is_a(x.c) && is_b(x.e) && is_b(x.s) && weak(x.p); }},
    {15, "T",
     [](const Values& x) {
       return ((is_b(x.e) && strong(x.p)) || (is_b(x.p) && is_a(x.e))) && weak(x.c) && weak(x.s);
     }},
    {16, "T", [](const Values& x) { return strong(x.p) && is_b(x.e) && is_b(x.s) && weak(x.c); }},
    {17, "T", [](const Values& x) { return is_b(x.p) && is_a(x.e) && b_and_weak(x.c, x.s); }},
    {18, "U",
     [](const Values& x) {
       return ((is_b(x.s) && strong(x.p)) || (is_b(x.p) && is_a(x.s))) && weak(x.c) && weak(x.e);
     }},
    {19, "U",
     [](const Values& x) {
       return (is_a(x.p) && is_b(x.c) && is_b(x.s) && weak(x.e)) ||
              (is_a(x.s) && is_b(x.p) && is_b(x.e) && weak(x.c));
     }},
    {20, "V",
     [](const Values& x) {
       return ((is_b(x.s) && strong(x.e)) || (is_b(x.e) && is_a(x.s))) && weak(x.c) && weak(x.p);
     }},
    {21, "V", [](const Values& x) { return is_a(x.e) && is_b(x.c) && is_b(x.s) && weak(x.p); }},
    {22, "W", [](const Values& x) { return is_b(x.c) && is_b(x.p) && is_b(x.e) && is_b(x.s); }},
    {23, "W", [](const Values& x) { return is_b(x.e) && is_b(x.p) && a_and_b(x.c, x.s); }},
    {24, "W", [](const Values& x) { return is_b(x.c) && is_b(x.s) && a_and_b(x.p, x.e); }},
};

// Tested once each, in order, on the letter pair as the rows before left it.
const KeyRemap kLetterPairs[] = {
    {{"E-S"}, "E-J"},        {{"E-U"}, "E-K"},        {{"F-S"}, "F-J"}, {{"F-U"}, "F-K"},
    {{"G-S"}, "G-J"},        {{"G-U"}, "G-K"},        {{"H-S"}, "H-J"}, {{"H-U"}, "H-K"},
    {{"J-S", "S-S"}, "J-J"}, {{"J-U", "S-U"}, "J-K"}, {{"K-U", "U-U"}, "K-K"},
    {{"S-T"}, "J-T"},        {{"S-V"}, "J-V"},        {{"S-W"}, "J-W"}, {{"U-V"}, "K-V"},
    {{"U-W"}, "K-W"},
};

}  // namespace

std::string letter_6p1(const profile::PersonProfile& person) {
  const auto& level = person.indicator_level[kCombined];
  const Values x{.c = level[0], .p = level[1], .e = level[2], .s = level[3]};
  return apply_rules<Values>(kRules, x);
}

Letters classify_6p1(const profile::Profile& profile) {
  return {letter_6p1(profile.persons[0]), letter_6p1(profile.persons[1])};
}

std::string remap_6p1(std::string letter_pair) { return remap_key(std::move(letter_pair), kLetterPairs); }

void chapter_6p1(control::ReportRun& run) {
  emit_chapter_heading(run, chapter("6P1").heading);
  output::blank_lines(run, 1);
  output::person_heading(run, 2);
  run.passage.fill_names = 1;
  emit_key(run, "C1");

  run.chapter_letters = classify_6p1(run.profile);
  output::pair_order_rule(run);
  const std::string letters = remap_6p1(run.chapter_letters[0] + "-" + run.chapter_letters[1]);
  run.passage.fill_names = 1;
  emit_key(run, "61" + letters);
}

}  // namespace chapters
