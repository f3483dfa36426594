#pragma once

#include <memory>
#include <optional>
#include <string>

#include "printing/printing.h"

namespace affinity::pdf {
class PdfDevice;
struct PaperSize;
}

// PDF pages for --printer: a PDF file or a booklet, and the devices a CUPS
// job renders with.
namespace affinity::printing {

// The sheet size --paper names, else the system's (for PDF pages and a web
// page's print layout). Throws affinity::InputError for an unknown name.
// `warning`, when given, gets the line to show at start-up when a paper size
// source of the system was passed over (empty when none was).
pdf::PaperSize paper_size(const std::optional<std::string>& name, std::string* warning = nullptr);

// The font file the PDF pages are drawn from: the known file, or none (the
// font fontconfig gives) when FONTCONFIG_FILE points at a font setup.
std::string pdf_font_file();

// Whether the PDF pages of this process draw with the font face the process
// keeps for every document of every thread (pdf::PdfDevice::shares_process_font).
bool pdf_pages_share_process_font();

// The PDF device with the request's paper (--paper, else the system's), page
// length, title, subject and creation time, opened at start-up, before
// anything is shown. Throws affinity::InputError for an unknown paper size
// and when the device cannot be opened (the font cannot be had). `warning` as
// for paper_size.
std::unique_ptr<pdf::PdfDevice> open_pdf_device(const PrintRequest& request, std::string* warning = nullptr);

// A PDF file written when the report has ended. Throws affinity::InputError.
std::unique_ptr<PrintJob> open_pdf_file_job(const PrintRequest& request);

// The booklet's device for the request (booklet_route). Throws
// affinity::InputError for an unknown paper size and in a program without
// the booklet's route.
std::unique_ptr<DocumentPrinter> open_booklet_device(const PrintRequest& request, std::string* warning = nullptr);

// A booklet written to a file when the report has ended, as the PDF file is.
// Throws affinity::InputError.
std::unique_ptr<PrintJob> open_booklet_file_job(const PrintRequest& request);

}  // namespace affinity::printing
