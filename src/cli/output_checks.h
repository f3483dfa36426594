#pragma once

#include <optional>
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

// The files one run reads and writes, as the command line names them.
struct RunOutputs {
  std::string record_path;
  std::optional<std::string> out_path;         // "-": standard output
  std::optional<std::string> screen_log_path;
};

// Two outputs of a run that are one file would write over each other, and an
// output that is the record would destroy it: the record, --out, --printer
// (`printer_path`, when the pages go to a path) and --screen-log are compared
// as the files they reach (device and inode, links followed; by the path they
// lead to when not there yet). --out may be the record: that is where the
// record goes anyway. Devices such as /dev/null take any number of writers.
// Throws affinity::InputError naming both.
void check_outputs_apart(const RunOutputs& run, const std::optional<std::string>& printer_path);

}  // namespace affinity::cli
