#pragma once

#include <filesystem>

#include "printing/printing.h"
#include "support/program.h"

namespace affinity {

namespace testing_support {

// The request of a printed report of Margaret and Ben into a new file, a PDF
// or a web page: A4 paper, a page of 66 lines with a top margin of 4, the
// title the program gives them, a fixed creation time and kToday as the date.
inline printing::PrintRequest file_print_request(const std::filesystem::path& path, printing::PrintFormat format) {
  printing::PrintRequest request;
  request.target.path = path.string();
  request.target.format = format;
  request.paper = "a4";
  request.page_length = 66;
  request.top_margin = 4;
  request.pair_names = "MARGARET and BEN";
  request.title = "Affinity: " + request.pair_names;
  request.creation_time = 1767225600;
  request.date = kToday;
  return request;
}

}  // namespace testing_support

}  // namespace affinity
