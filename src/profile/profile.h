#pragma once

#include <array>
#include <string>
#include <string_view>

#include "affinity/profile_values.h"
#include "affinity/record.h"

// The numerology profile of both persons (affinity::Profile), computed once
// before anything is shown and read-only afterwards.
namespace affinity::profile {

// The name variants of the per-variant values.
enum Variant : int { kBirth = 0, kCurrent = 1, kCombined = 2 };
constexpr std::array<int, kCorePositions> kCoreWeights = {40, 30, 20, 10};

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

// The persons' text names (PersonProfile::text_name) from the record's report
// names alone, as derive_person_texts gives them.
std::array<std::string, kPersons> text_names(const HandOffRecord& record);

// Part of the start-up: names, pair heading, text names, placeholder values,
// main numbers rewritten and current names trimmed in the record (and taken
// into the profile), ages from `today` (MM-DD-YYYY; only its last four
// characters are read).
void derive_person_texts(HandOffRecord& record, Profile& profile, std::string_view today);

// A person's age as the start-up counts it: the year of `today` less the
// number the last four characters of `birth_date` begin with, whatever the
// rest of either holds.
int age_on(std::string_view birth_date, std::string_view today);

// Indicator scores, levels and weight caps; writes rows 5 and 6 of
// number_table, and takes them into the profile's family and master markers.
void compute_indicators(HandOffRecord& record, Profile& profile);

// Repeat and karmic marks.
void compute_marks(const HandOffRecord& record, Profile& profile);

// The three steps above, in order; without the chapters' letters.
Profile compute_profile(HandOffRecord& record, std::string_view today);

}  // namespace affinity::profile
