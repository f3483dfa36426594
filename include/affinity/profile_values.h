#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "affinity/record.h"

// The values of the numerology profile the report is built from, as
// affinity::compute_profile gives them (profile.h) and as the report itself
// computes and reads them. Texts are CP437.
namespace affinity {

constexpr int kProfileVariants = 3;  // birth, current, combined
constexpr int kIndicators = 13;
constexpr int kMarkedDigits = 9;     // the digits 1 to 9 the repeat and karmic marks are kept for

// A row of repeat or karmic marks: digit d at [d - 1].
template <class Mark>
using DigitMarks = std::array<Mark, kMarkedDigits>;

// The mark of `digit` (1 to 9) in a row of marks.
template <class Mark>
constexpr Mark& digit_mark(DigitMarks<Mark>& marks, int digit) {
  return marks[static_cast<std::size_t>(digit - 1)];
}
template <class Mark>
constexpr const Mark& digit_mark(const DigitMarks<Mark>& marks, int digit) {
  return marks[static_cast<std::size_t>(digit - 1)];
}

struct PersonProfile {
  std::string heading_name;  // the report name as headings show it ("JOHN"; "A"/"B" added when both are equal)
  std::string text_name;     // as passages name the person ("John"), at most 12 characters
  int age = 0;               // on the date the ages are counted to
  std::string main_number;   // as the report rewrites it ("11/2")
  std::string main_digit;    // its last character, or empty
  std::string current_name;  // trimmed
  // The per-variant values: [0] birth name, [1] current name, [2] combined.
  std::array<std::array<int, kIndicators>, kProfileVariants> indicator_score{};
  std::array<std::array<char, kIndicators>, kProfileVariants> indicator_level{};  // 'A' to 'D'
  std::array<float, kCorePositions> weight_cap{100, 100, 100, 100};              // 100, 60 or 30
  std::array<DigitMarks<int>, kProfileVariants> repeat_mark{};
  std::array<DigitMarks<std::string>, kProfileVariants> karmic_mark{};
  // Rows 5 and 6 of number_table as the report writes them: [birth, current][position].
  std::array<std::array<std::string, kCorePositions>, kNameVariants> family_marker;
  std::array<std::array<std::string, kCorePositions>, kNameVariants> master_marker;
};

// A chapter's letters of the first and second person as classified.
struct ChapterLetters {
  std::string chapter;                // "2P2"
  std::array<std::string, 2> letters;  // first person, second person
};

struct Profile {
  std::array<PersonProfile, kPersons> persons;
  std::string pair_heading;                     // "JOHN AND MARY"
  std::array<std::string, 8> placeholder_values;
  // In the order of the report; compute_profile classifies them, the
  // report's own profile leaves them to the chapters and keeps this empty.
  std::vector<ChapterLetters> chapter_letters;

  // The heading of person n = 0 or 1, or of the pair for n = 2.
  const std::string& heading_name(int n) const { return n == 2 ? pair_heading : persons[n].heading_name; }
};

}  // namespace affinity
