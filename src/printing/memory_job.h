#pragma once

#include <memory>
#include <string>

#include "printing/printing.h"

// The pages kept in memory instead of a file: for a caller that sends the
// document on whole (the report service's answer). The bytes are those the
// print job of the same format writes to a file for the same request.
namespace affinity::printing {

class MemoryJob : public PrintJob {
 public:
  // The document once finish() has run: the raw printout, the PDF, the
  // booklet or the web page.
  virtual const std::string& document() const = 0;
};

// A job for the request's target format (its path is not used: nothing is
// written anywhere). Throws affinity::InputError as the file jobs do, for an
// unknown paper size, a malformed explanation or a PDF font that cannot be
// had.
std::unique_ptr<MemoryJob> open_memory_job(const PrintRequest& request);

}  // namespace affinity::printing
