#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "chapters/explanation.h"

namespace affinity::chapters {

// The explanation as plain text for people: lines of at most 80 columns,
// UTF-8, each ended by a line feed; the persons side by side, then each
// chapter in report order.
std::string explanation_text(const Explanation& explanation);

// The explanation as JSON, with the member names of docs/explain.md; texts
// in UTF-8.
nlohmann::ordered_json explanation_json(const Explanation& explanation);

}  // namespace affinity::chapters
