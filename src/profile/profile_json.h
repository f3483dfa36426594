#pragma once

#include <nlohmann/json.hpp>

#include "affinity/profile_values.h"

namespace affinity::profile {

// The profile of both persons as `affinity profile` prints it, texts as UTF-8:
// {"persons": [...], "pair_heading": ..., "placeholder_values": [...]}, then
// "chapter_letters" when the profile holds them.
nlohmann::ordered_json profile_json(const Profile& profile);

}  // namespace affinity::profile
