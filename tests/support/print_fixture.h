#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "support/pdf_tools.h"
#include "support/program.h"

namespace affinity {

// Whole-program runs of the printed report, for the PDF and CUPS tests.
namespace print_testing {

using Json = nlohmann::ordered_json;

using testing_support::kToday;
using testing_support::read_file;  // and the other support names every one of these tests uses
using testing_support::sample_record_with;
using testing_support::TempDir;
inline constexpr const char* kEpoch = "SOURCE_DATE_EPOCH=1700000000";

// The sample record, printed, with printer codes at both ends.
inline const Json kPrinted = {{"output_device", "P"},
                              {"caller_state", "S"},
                              {"printer_start_codes", "\u001b@\u001bl\u0005"},
                              {"printer_end_codes", "\u000c\u001b@"}};

using testing_support::count_lines;

// A headless run of the report on `record` with the arguments after it.
inline testing_support::ProgramResult report(const std::string& record, const std::vector<std::string>& more,
                                             const std::vector<std::string>& environment = {kEpoch}) {
  return testing_support::run_affinity_report(record, "", more, environment);
}

// The raw printout of a run with kPrinted's codes, page by page.
inline std::vector<std::vector<std::string>> raw_pages(const std::string& printout) {
  return testing_support::printout_pages(printout, kPrinted["printer_start_codes"], kPrinted["printer_end_codes"]);
}

// FOLDER/ in an argument stands for the test's folder.
inline std::vector<std::string> in_folder(std::vector<std::string> args, const testing_support::TempDir& dir) {
  for (std::string& arg : args) {
    if (const auto at = arg.find("FOLDER/"); at != std::string::npos) arg.replace(at, 6, dir.path().string());
  }
  return args;
}

}  // namespace print_testing

}  // namespace affinity
