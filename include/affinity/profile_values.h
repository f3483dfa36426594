#pragma once

#include <array>
#include <string>
#include <vector>

#include "affinity/record.h"

// The values of the numerology profile the report is built from, as
// affinity::compute_profile gives them (profile.h). Texts are CP437.
namespace affinity {

constexpr int kProfileVariants = 3;  // birth, current, combined
constexpr int kIndicators = 13;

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
  std::array<float, kCorePositions> weight_cap{};  // 100, 60 or 30
  // Digits 1 to 9, digit d at [d - 1].
  std::array<std::array<int, 9>, kProfileVariants> repeat_mark{};
  std::array<std::array<std::string, 9>, kProfileVariants> karmic_mark;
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
  std::vector<ChapterLetters> chapter_letters;  // in the order of the report
};

}  // namespace affinity
