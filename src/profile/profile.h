#pragma once

#include <array>
#include <string>
#include <string_view>

#include "affinity/record.h"

// The numerology profile of both persons, computed once before anything is
// shown and read-only afterwards.
namespace affinity::profile {

enum Variant : int { kBirth = 0, kCurrent = 1, kCombined = 2 };
constexpr int kVariants = 3;
constexpr int kIndicators = 13;
constexpr std::array<int, 4> kCoreWeights = {40, 30, 20, 10};

// What each indicator counts, by the digits (reduced) and numbers of the core
// numbers: "2-6-9" counts the core numbers whose digit is 2, 6 or 9.
constexpr std::array<std::string_view, kIndicators> kIndicatorNames = {
    "2-6-9",            // 0, reduced when high and core number 1 or 2 ends in 2
    "1-4-8",            // 1
    "3-5",              // 2
    "7, 11, 22",        // 3
    "7",                // 4
    "2-6-9 and 3-5",    // 5, the sum of 0 and 2
    "1-4-8 and 7",      // 6, the sum of 1 and 4
    "7 and 22",         // 7
    "2",                // 8
    "2-6-9 unreduced",  // 9, indicator 0 before its reduction
    "7 and 11",         // 10
    "plain 2, 8, 9",    // 11
    "plain 2",          // 12, the number 2 itself, not 11/2 or 20/2
};

struct PersonProfile {
  std::string heading_name;  // report name trimmed to its first letter (+ "A"/"B" when equal)
  std::string text_name;     // "John": at most 12 characters
  int age = 0;
  std::string main_digit;    // last character of the (rewritten) main number, or empty

  std::array<std::array<int, kIndicators>, kVariants> indicator_score{};
  std::array<std::array<char, kIndicators>, kVariants> indicator_level{};  // 'A' to 'D'
  std::array<float, 4> weight_cap{100, 100, 100, 100};  // 100, 60 or 30

  // Indexed by digit 1 to 9; index 0 is unused and stays 0 / empty.
  std::array<std::array<int, 10>, kVariants> repeat_mark{};
  std::array<std::array<std::string, 10>, kVariants> karmic_mark{};
};

struct Profile {
  std::array<PersonProfile, kPersons> persons;
  std::string pair_heading;  // heading_name[2]: first + " AND " + second
  std::array<std::string, 8> placeholder_values;

  // heading_name[n] for n = 0, 1 (the persons) and 2 (the pair).
  const std::string& heading_name(int n) const {
    return n == 2 ? pair_heading : persons[n].heading_name;
  }
};

// The persons' text names (PersonProfile::text_name) from the record's report
// names alone, as derive_person_texts gives them.
std::array<std::string, kPersons> text_names(const HandOffRecord& record);

// Part of the start-up: names, pair heading, text names, placeholder values,
// main numbers rewritten and current names trimmed in the record, ages from
// `today` (MM-DD-YYYY; only its last four characters are read).
void derive_person_texts(HandOffRecord& record, Profile& profile, std::string_view today);

// Indicator scores, levels and weight caps; writes rows 5 and 6 of number_table.
void compute_indicators(HandOffRecord& record, Profile& profile);

// Repeat and karmic marks.
void compute_marks(const HandOffRecord& record, Profile& profile);

// The three steps above, in order.
Profile compute_profile(HandOffRecord& record, std::string_view today);

}  // namespace affinity::profile
