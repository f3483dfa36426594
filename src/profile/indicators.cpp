#include <array>
#include <initializer_list>
#include <string>

#include "base/number_text.h"
#include "profile/profile.h"

namespace affinity::profile {
namespace {

// What a counted indicator asks of one core number: D is its digit, N its value.
struct CoreNumber {
  int digit;
  int value;
};

bool digit_in(const CoreNumber& c, std::initializer_list<int> digits) {
  for (int d : digits)
    if (c.digit == d) return true;
  return false;
}

// The counted indicators; each adds the weight of a core position whose number
// meets its rule. Indicators 5 and 6 are sums and 9 a copy, set after counting.
struct CountedIndicator {
  int indicator;
  bool (*holds)(const CoreNumber&);
};

const CountedIndicator kCounted[] = {
    // indicator  rule
    {0, [](const CoreNumber& c) { return digit_in(c, {2, 6, 9}); }},
    {1, [](const CoreNumber& c) { return digit_in(c, {1, 4, 8}); }},
    {2, [](const CoreNumber& c) { return digit_in(c, {3, 5}); }},
    {3, [](const CoreNumber& c) { return c.digit == 7 || c.value == 11 || c.value == 22; }},
    {4, [](const CoreNumber& c) { return c.digit == 7; }},
    {7, [](const CoreNumber& c) { return c.digit == 7 || c.value == 22; }},
    {8, [](const CoreNumber& c) { return c.digit == 2; }},
    {10, [](const CoreNumber& c) { return c.digit == 7 || c.value == 11; }},
    {11, [](const CoreNumber& c) { return c.value == 2 || c.digit == 8 || c.digit == 9; }},
    {12, [](const CoreNumber& c) { return c.value == 2; }},
};

// The indicators whose current-name score is capped, in the order of capping.
constexpr int kCapped[] = {0, 1, 2, 3, 4, 7, 8, 9, 10, 11, 12};
constexpr int kCappedFamilies = 4;  // indicators 0 to 3 record their cap in weight_cap

// The digit family of a core number, written as its family marker.
std::string family_marker(const CoreNumber& c) {
  if (digit_in(c, {2, 6, 9})) return "0";
  if (digit_in(c, {1, 4, 8})) return "1";
  if (digit_in(c, {3, 5})) return "2";
  if (c.digit == 7) return "3";
  return "";
}

std::string master_marker(const CoreNumber& c) { return c.value == 11 || c.value == 22 ? "3" : ""; }

char level_of(int score) {
  if (score >= 70) return 'A';
  if (score >= 20) return 'B';
  if (score >= 1) return 'C';
  return 'D';
}

// Counts one name variant's core numbers and writes their markers; then the
// reduction of indicator 0 when it is high and core number 0 or 1 ends in 2.
void count_variant(HandOffRecord& record, int p, int v, std::array<int, kIndicators>& scores) {
  auto& table = record.number_table[p][v];
  std::array<CoreNumber, kCorePositions> core{};
  for (int k = 0; k < kCorePositions; ++k) {
    const std::string& text = record.core_number(p, v, k);
    core[k] = {base::number_digit(text), base::number_value(text)};
    for (const CountedIndicator& counted : kCounted)
      if (counted.holds(core[k])) scores[counted.indicator] += kCoreWeights[k];
    table[kFamilyMarkerRow][k] = family_marker(core[k]);
    table[kMasterMarkerRow][k] = master_marker(core[k]);
  }
  scores[9] = scores[0];
  if (scores[0] >= 70 && (core[0].digit == 2 || core[1].digit == 2)) {
    // Ten times the whole number nearest to score x 0.06: 70 -> 40, 80 -> 50,
    // 90 -> 50, 100 -> 60.
    scores[0] = (scores[0] * 6 + 50) / 100 * 10;
  }
}

}  // namespace

void compute_indicators(HandOffRecord& record, Profile& profile) {
  for (int p = 0; p < kPersons; ++p) {
    PersonProfile& person = profile.persons[p];
    auto& score = person.indicator_score;
    for (int v = kBirth; v <= kCurrent; ++v) {
      score[v].fill(0);
      person.indicator_level[v].fill('D');
    }
    person.weight_cap.fill(100);

    for (int v = kBirth; v <= kCurrent; ++v) {
      count_variant(record, p, v, score[v]);
      person.family_marker[v] = record.number_table[p][v][kFamilyMarkerRow];
      person.master_marker[v] = record.number_table[p][v][kMasterMarkerRow];
    }

    for (int t : kCapped) {
      const int birth = score[kBirth][t];
      int& current = score[kCurrent][t];
      if (birth == 0 && current > 30) {
        current = 30;
        if (t < kCappedFamilies) person.weight_cap[t] = 30;
      }
      if (birth >= 20 && birth <= 40 && current > 60) {
        current = 60;
        if (t < kCappedFamilies) person.weight_cap[t] = 60;
      }
    }

    for (int v = kBirth; v <= kCurrent; ++v) {
      score[v][5] = score[v][0] + score[v][2];
      score[v][6] = score[v][1] + score[v][4];
      for (int t = 0; t < kIndicators; ++t) person.indicator_level[v][t] = level_of(score[v][t]);
    }

    for (int t = 0; t < kIndicators; ++t) {
      const int from = score[kBirth][t] < score[kCurrent][t] ? kCurrent : kBirth;
      score[kCombined][t] = score[from][t];
      person.indicator_level[kCombined][t] = person.indicator_level[from][t];
    }
  }
}

}  // namespace affinity::profile
