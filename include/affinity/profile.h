#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "affinity/json_layout.h"
#include "affinity/profile_values.h"
#include "affinity/record.h"

// The numerology profile the report is built from.
namespace affinity {

// Whether `text` is a date as the module reads it: MM-DD-YYYY, a day the
// calendar has (02-29-2024, not 02-29-2023).
bool is_date(std::string_view text);

// The system clock's local date today, MM-DD-YYYY.
std::string today_date();

// The birth dates of `record` that the caller may have written otherwise than
// it meant: one that is not a date MM-DD-YYYY, or one that gives an age below
// 0 or above 150 on `today` (MM-DD-YYYY). The ages are counted from them all
// the same (the year of `today` less the number the last four characters of
// the birth date begin with); this says which to look at, each naming its
// member (UTF-8): "birth_dates[0]: \"1985-07-04\" is not a date MM-DD-YYYY
// (the age counted from it is 2020)". Empty when both are dates with ages of
// 0 to 150. The module writes none of it anywhere: the caller tells its user.
std::vector<std::string> birth_date_warnings(const HandOffRecord& record, std::string_view today);

// The profile of both persons, with ages counted to `today` (MM-DD-YYYY),
// and each chapter's letters as classified, before any exchange by the
// pair-order rule. It is worked out on a copy of the record, with the
// module's own changes to it (main numbers, trimmed current names, the family
// and master rows of number_table), which show in the values. Throws
// InputError "today: expected a date MM-DD-YYYY, got \"...\"" for a malformed
// `today`.
Profile compute_profile(HandOffRecord record, std::string_view today);

// The persons' names as the report writes them in its text ("Margaret" and
// "Ben"), the text_name of each of compute_profile's persons, from the
// record's report names alone. CP437.
std::array<std::string, kPersons> person_text_names(const HandOffRecord& record);

// The profile as one JSON object (UTF-8 text without line ends), the document
// that `affinity profile` prints: {"persons": [...], "pair_heading": ...,
// "placeholder_values": [...], "chapter_letters": {"2P2": [first, second],
// ...}}.
std::string profile_json(const Profile& profile, JsonLayout layout = JsonLayout::kOneLine);

}  // namespace affinity
