#pragma once

#include <memory>

#include "printing/printing.h"

namespace affinity::pdf {
class PdfDevice;
}

// PDF pages for --printer: a PDF file, and the device a CUPS job renders with.
namespace affinity::printing {

// The PDF device with the request's paper (--paper, else the system's), page
// length, title and creation time. Throws affinity::InputError for an
// unknown paper size, affinity::RunError when the font cannot be had.
std::unique_ptr<pdf::PdfDevice> open_pdf_device(const PrintRequest& request);

// A PDF file written when the report has ended. Throws affinity::InputError.
std::unique_ptr<PrintJob> open_pdf_file_job(const PrintRequest& request);

}  // namespace affinity::printing
