#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "affinity/json_layout.h"

namespace affinity {

// `value` as JSON text laid out as `layout` says.
std::string json_text(const nlohmann::ordered_json& value, JsonLayout layout);

}  // namespace affinity
