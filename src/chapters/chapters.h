#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "control/record.h"
#include "profile/profile.h"

namespace control { struct ReportRun; }

namespace chapters {

using Letters = std::array<std::string, 2>;  // first person, second person

// Runs the seven chapters in the driver's order: 2P2, 2P1, 2P4, 2P6, 3P2, 3P3, 6P1.
void run_chapters(control::ReportRun& run);

// Each chapter's letters as classified (before any exchange by the pair-order
// rule), keyed by chapter code in the driver's order.
std::vector<std::pair<std::string, Letters>> classify_all(const profile::Profile& profile,
                                                          const control::HandOffRecord& record);

}  // namespace chapters
