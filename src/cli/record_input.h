#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "affinity/record.h"

// RECORD as a command names it: a file, or "-" for the record on standard
// input.
namespace affinity::cli {

// What names RECORD in messages: its path, "standard input" for "-".
std::string record_label(const std::string& record_path);

// Reads RECORD: the file (for a report, locked as
// RecordDocument::read_file_for_report locks it), or with "-" the whole of
// standard input, at most as much as a record file may hold. Throws
// affinity::InputError naming the file or "standard input".
affinity::RecordDocument read_record(const std::string& record_path, bool for_report);

// The record read from standard input as the file it is (a pipe, a file
// given with <), so that no output of the run is taken for it; nothing when
// RECORD is a file or standard input is closed.
std::optional<affinity::FileRead> standard_input_read(const std::string& record_path);

// The record's birth dates that are not as the format has them
// (affinity::birth_date_warnings, on `today`), each as the warning line the
// program says once on standard error: "warning: record.json: birth_dates[0]:
// ...". With `strict` (--strict-dates) the first is an affinity::InputError
// instead.
std::vector<std::string> birth_date_lines(const affinity::RecordDocument& document, std::string_view today,
                                          bool strict);

}  // namespace affinity::cli
