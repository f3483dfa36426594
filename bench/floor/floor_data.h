#pragma once

#include <cstddef>

// What a run of `affinity report` on the printed sample record wrote,
// captured when the floor program was built (bench/floor/capture.cmake).
namespace floor_data {

extern const unsigned char kPrintout[];  // the printer file's bytes
extern const std::size_t kPrintoutSize;
extern const unsigned char kRecord[];    // the record handed back
extern const std::size_t kRecordSize;
extern const char kStatusLead[];         // the status line up to the printer's name: "printed 5 pages to "

}  // namespace floor_data
