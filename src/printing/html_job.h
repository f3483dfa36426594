#pragma once

#include <memory>

#include "printing/printing.h"

// The report as a web page for --printer: one HTML file, or standard output.
namespace affinity::printing {

// A page written when the report has ended. Throws affinity::InputError for
// an unknown paper size or a malformed explanation.
std::unique_ptr<PrintJob> open_html_file_job(const PrintRequest& request);

}  // namespace affinity::printing
