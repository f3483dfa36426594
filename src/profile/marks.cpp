#include <algorithm>
#include <array>
#include <string>

#include "base/number_text.h"
#include "profile/profile.h"

namespace affinity::profile {
namespace {

// The karmic numbers, each filed under the digit it reduces to.
struct KarmicNumber {
  int value;
  int digit;
  const char* mark;
};
constexpr KarmicNumber kKarmic[] = {
    {19, 1, "19"},
    {13, 4, "13"},
    {14, 5, "14"},
    {16, 7, "16"},
};

void mark_variant(const HandOffRecord& record, int p, int v, PersonProfile& person) {
  auto& repeat = person.repeat_mark[v];
  auto& karmic = person.karmic_mark[v];
  repeat.fill(0);
  karmic.fill("");

  std::array<int, kCorePositions> digit{};
  for (int k = 0; k < kCorePositions; ++k) {
    const std::string& core = record.core_number(p, v, k);
    digit[k] = base::number_digit(core);
    const int value = base::number_value(core);
    for (const KarmicNumber& karmic_number : kKarmic)
      if (value == karmic_number.value) digit_mark(karmic, karmic_number.digit) = karmic_number.mark;
  }

  // A core number whose digit comes back among its companion numbers (rows 0
  // to 3 at the same position); positions 1 and 2 may be left out.
  const bool exclude_middle = record.repeat_exclusion[p][v] == 1;
  for (int k = 0; k < kCorePositions; ++k) {
    if (digit[k] == 0 || (exclude_middle && (k == 1 || k == 2))) continue;
    for (int r = 0; r < kCoreRow; ++r)
      if (base::number_digit(record.number_table[p][v][r][k]) == digit[k]) digit_mark(repeat, digit[k]) = 1;
  }

  // Two core numbers with the same digit.
  for (int k = 0; k < kCorePositions; ++k)
    for (int m = k + 1; m < kCorePositions; ++m)
      if (digit[k] != 0 && digit[k] == digit[m]) digit_mark(repeat, digit[k]) = 2;
}

}  // namespace

void compute_marks(const HandOffRecord& record, Profile& profile) {
  for (int p = 0; p < kPersons; ++p) {
    PersonProfile& person = profile.persons[p];
    for (int v = kBirth; v <= kCurrent; ++v) mark_variant(record, p, v, person);
    for (int i = 0; i < kMarkedDigits; ++i) {
      person.repeat_mark[kCombined][i] = std::max(person.repeat_mark[kBirth][i], person.repeat_mark[kCurrent][i]);
      const std::string& birth = person.karmic_mark[kBirth][i];
      person.karmic_mark[kCombined][i] = birth.empty() ? person.karmic_mark[kCurrent][i] : birth;
    }
  }
}

}  // namespace affinity::profile
