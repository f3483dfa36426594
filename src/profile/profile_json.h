#pragma once

#include <nlohmann/json.hpp>

#include "affinity/profile_values.h"
#include "affinity/record.h"
#include "profile/profile.h"

namespace affinity::profile {

// The profile of both persons as `affinity profile` prints it, texts as UTF-8:
// {"persons": [...], "pair_heading": ..., "placeholder_values": [...]}.
// The record gives each person's main number, current name and the family and
// master markers (rows 5 and 6 of number_table), so it must be the record the
// profile was computed from. The chapters' letters ("chapter_letters") are not
// part of the profile; the caller appends them after "placeholder_values".
nlohmann::ordered_json profile_json(const Profile& profile, const HandOffRecord& record);

// The profile's values as a calling program reads them, from the profile and
// the record it was computed from; without the chapters' letters.
affinity::Profile profile_values(const Profile& profile, const HandOffRecord& record);

// The document `affinity profile` prints, from the values: the members above,
// then "chapter_letters" when the values hold them.
nlohmann::ordered_json profile_json(const affinity::Profile& values);

}  // namespace affinity::profile
