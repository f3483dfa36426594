#pragma once

#include <string>

#include "affinity/console.h"

// The screen log (ScreenLogConsole): a snapshot is a header line,
// "=== screen N ===" (N from 1) or "=== final ===", then the 25 rows, each
// exactly 80 characters in UTF-8 (the graphic forms for 1 to 31 and 127, a
// blank for 0); with attributes, 25 more lines of 160 lowercase hex digits,
// two a cell. Every line ends with LF.
namespace affinity::console {

// One snapshot as the log holds it.
std::string format_snapshot(const std::string& header, const ScreenModel& model, bool with_attributes);

}  // namespace affinity::console
