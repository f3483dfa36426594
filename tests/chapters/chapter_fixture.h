#pragma once

#include <cstddef>

#include <gtest/gtest.h>

// Hand-built persons for the chapter rules: a record and a profile whose
// values the test sets one by one. Letter tables classify the second person
// while the first holds values that would change every letter, so a rule that
// reads the wrong person shows.

#include <array>
#include <string>

#include "base/number_text.h"
#include "affinity/record.h"
#include "profile/profile.h"

namespace affinity {

namespace chapter_testing {

using profile::kBirth;
using profile::kCombined;
using profile::kCurrent;

struct Persons {
  Persons() {
    for (PersonProfile& person : profile.persons) {
      for (auto& levels : person.indicator_level) levels.fill('D');
      person.age = 30;
    }
    // Noise in the first person.
    record.letter_counts[0].fill(9);
    record.extra_number[0] = 2;
    for (auto& variant : record.number_table[0]) variant[kCoreRow].fill("7");
    profile.persons[0].main_digit = "9";
    record.main_number[0] = "9";
  }

  // Both persons start alike, for runs where both are set.
  Persons& without_noise() {
    record.letter_counts[0].fill(0);
    record.extra_number[0] = 0;
    for (auto& variant : record.number_table[0]) variant[kCoreRow].fill("");
    profile.persons[0].main_digit.clear();
    record.main_number[0].clear();
    return *this;
  }

  // The person the setters below change.
  Persons& as(int p) {
    current = p;
    return *this;
  }
  PersonProfile& person() { return profile.persons[current]; }

  // Sets the level of indicator t for the variants given (default all three).
  Persons& level(int t, char letter, std::initializer_list<int> variants = {kBirth, kCurrent, kCombined}) {
    for (int v : variants) person().indicator_level[v][t] = letter;
    return *this;
  }
  Persons& score(int v, int t, int value) {
    person().indicator_score[v][t] = value;
    return *this;
  }
  Persons& repeat(int v, int d, int mark = 1) {
    digit_mark(person().repeat_mark[v], d) = mark;
    return *this;
  }
  Persons& karmic(int v, int d, std::string mark) {
    digit_mark(person().karmic_mark[v], d) = std::move(mark);
    return *this;
  }
  Persons& count(int d, int n) {
    record.letter_counts[current][d - 1] = n;
    return *this;
  }
  Persons& cores(int v, std::array<std::string, 4> numbers) {
    record.number_table[current][v][kCoreRow] = std::move(numbers);
    return *this;
  }
  Persons& main(std::string number) {
    person().main_digit = std::string(base::last_character(number));
    record.main_number[current] = std::move(number);
    return *this;
  }
  Persons& age(int years) {
    person().age = years;
    return *this;
  }
  Persons& cap(int t, float value) {
    person().weight_cap[t] = value;
    return *this;
  }
  Persons& extra(int number) {
    record.extra_number[current] = number;
    return *this;
  }

  HandOffRecord record;
  Profile profile;
  int current = 1;
};

// A row of a letter table: a name, the values set on the person, the letter wanted.
struct LetterCase {
  const char* name;
  void (*setup)(Persons&);
  const char* want;
};

// Sets up each row on fresh persons and compares the letter `letter_of` gives.
template <typename LetterOf, std::size_t N>
void expect_letters(const LetterCase (&cases)[N], LetterOf letter_of) {
  for (const LetterCase& c : cases) {
    Persons x;
    c.setup(x);
    EXPECT_EQ(c.want, letter_of(x)) << c.name;
  }
}

// A row of a pair-key table.
struct KeyCase {
  const char* built;
  const char* looked_up;
};

}  // namespace chapter_testing

}  // namespace affinity
