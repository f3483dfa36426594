#pragma once

#include <string>

// What a report run writes, checked before anything is shown, so that a
// target that cannot be written is found at the start, not after the whole
// report has been shown.
namespace affinity::cli {

// A regular file that is replaced from its folder (the record, a PDF) needs
// what a replacement needs; anything written in place (the raw printout, a
// device, a pipe) needs itself. A folder is neither.
enum class Writing { kReplacedFromItsFolder, kInPlace };

// Throws affinity::InputError naming `path` and why it cannot be written.
void check_target(const std::string& path, Writing writing);

}  // namespace affinity::cli
