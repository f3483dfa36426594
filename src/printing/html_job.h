#pragma once

#include <memory>

#include "printing/printing.h"

namespace affinity::html {
struct HtmlSettings;
}

// The report as a web page for --printer: one HTML file, or standard output.
namespace affinity::printing {

// A page written when the report has ended. Throws affinity::InputError for
// an unknown paper size or a malformed explanation.
std::unique_ptr<PrintJob> open_html_file_job(const PrintRequest& request);

// The page's settings for the request: its title, language, date, paper,
// page length and explanation. Throws affinity::InputError for an unknown
// paper size or a malformed explanation.
html::HtmlSettings html_settings(const PrintRequest& request);

}  // namespace affinity::printing
