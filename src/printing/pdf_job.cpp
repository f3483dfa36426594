/*
 * Makes PDF pages and typeset booklets from a print request, and the jobs that write them to a
 * file. Both jobs open their device first, which settles the paper and collects any warning, then
 * check the target; finish() takes the complete bytes from the device and writes them in one
 * piece. The devices are opened by separate functions, which the in-memory jobs call as well. The
 * booklet's device comes through a route that a program may lack.
 */
#include "printing/pdf_job.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "affinity/errors.h"
#include "affinity/version.h"
#include "console/output_file.h"
#include "pdf/pdf_device.h"

namespace affinity::printing {
namespace {

using pdf::find_paper;
using pdf::paper_names;
using pdf::PaperSize;
using pdf::PdfDevice;
using pdf::PdfSettings;
using pdf::system_paper;

PdfSettings pdf_settings(const PrintRequest& request, std::string* warning) {
  PdfSettings settings;
  // The warning is filled here alone, so it speaks only of the paper.
  settings.paper = paper_size(request.paper, warning);
  settings.page_length = request.page_length;
  settings.title = request.title;
  if (!request.pair_names.empty()) settings.subject = "Compatibility report for " + request.pair_names;
  settings.creator = std::string("affinity ") + affinity::version();
  settings.creation_time = request.creation_time;
  settings.lang = request.lang;
  settings.font_file = pdf_font_file();
  return settings;
}

// PDF pages written to a file once the report has ended, as any whole
// output is (console::write_whole_output): a regular file replaced as one
// step, anything else written through the printer's writer.
class PdfFileJob : public PrintJob {
 public:
  explicit PdfFileJob(const PrintRequest& request)
      : label_(request.target.label()),
        path_(request.target.path),
        waiting_(request.waiting_for_reader),
        device_(open_pdf_device(request, &warning_)) {
    // The device is already open at this point, so a request with both an unknown paper size and a
    // bad target fails on the paper.
    console::check_whole_output(path_);
  }
  affinity::Printer& printer() override { return *device_; }
  std::string warning() const override { return warning_; }
  std::string finish() override {
    const std::string pdf = device_->finish();
    console::write_whole_output(path_, pdf, "PDF file", waiting_);
    return "printed " + pages_text(device_->page_count()) + " to " + label_;
  }

 private:
  std::string label_;
  std::string path_;
  console::WaitingForReader waiting_;
  // Must stay above device_, whose initializer writes into this string through a pointer; declared
  // below it, the string would be written before it was built.
  std::string warning_;
  std::unique_ptr<PdfDevice> device_;
};

// The booklet written to a file once the report has ended, as the PDF pages
// are.
class BookletFileJob : public PrintJob {
 public:
  explicit BookletFileJob(const PrintRequest& request)
      : label_(request.target.label()),
        path_(request.target.path),
        waiting_(request.waiting_for_reader),
        device_(open_booklet_device(request, &warning_)) {
    console::check_whole_output(path_);
  }
  affinity::Printer& printer() override { return *device_; }
  std::string warning() const override { return warning_; }
  std::string finish() override {
    const std::string pdf = device_->finish();
    console::write_whole_output(path_, pdf, "booklet", waiting_);
    return "printed a booklet of " + pages_text(device_->page_count()) + " to " + label_;
  }

 private:
  std::string label_;
  std::string path_;
  console::WaitingForReader waiting_;
  // Above device_ for the same reason as in PdfFileJob.
  std::string warning_;
  std::unique_ptr<DocumentPrinter> device_;
};

}  // namespace

// The variable's presence decides, not its value: FONTCONFIG_FILE set to nothing counts as set.
std::string pdf_font_file() {
  // A user who points fontconfig at a font setup of their own gets the font
  // from it.
  if (std::getenv("FONTCONFIG_FILE") != nullptr) return {};
  return pdf::kKnownFontFile;
}

// Asks with the same font file that pdf_settings gives the device, so the answer fits the devices
// opened here while the environment stays the same.
bool pdf_pages_share_process_font() { return PdfDevice::shares_process_font(pdf_font_file()); }

PaperSize paper_size(const std::optional<std::string>& name, std::string* warning) {
  // Cleared before anything else, so a string used again cannot keep an old line. A size given by
  // name leaves it empty, since the system's sources are not looked at then.
  if (warning != nullptr) warning->clear();
  if (!name) {
    pdf::SystemPaper paper = system_paper(pdf::paper_sources_from_environment());
    if (warning != nullptr) *warning = paper.warning;
    return paper.size;
  }
  if (auto size = find_paper(*name)) return *size;
  std::string known;
  // The separator goes before each name but the first, so names a and b give "a, b".
  for (const std::string& each : paper_names()) known += (known.empty() ? "" : ", ") + each;
  throw InputError("--paper " + *name + ": no such paper size; known sizes: " + known);
}

std::unique_ptr<PdfDevice> open_pdf_device(const PrintRequest& request, std::string* warning) {
  return PdfDevice::open(pdf_settings(request, warning)).or_throw<InputError>();
}

std::unique_ptr<PrintJob> open_pdf_file_job(const PrintRequest& request) {
  return std::make_unique<PdfFileJob>(request);
}

}  // namespace affinity::printing

namespace affinity::printing {

std::unique_ptr<DocumentPrinter> open_booklet_device(const PrintRequest& request, std::string* warning) {
  const OpenBooklet route = booklet_route();
  // The route is a plain function pointer, so it is tested before the call; a program without it
  // fails at start-up, not when the pages are due.
  if (route == nullptr) {
    throw InputError("--printer " + request.target.label() + ": this program is built without the booklet's typesetter");
  }
  return route(request, warning);
}

std::unique_ptr<PrintJob> open_booklet_file_job(const PrintRequest& request) {
  return std::make_unique<BookletFileJob>(request);
}

}  // namespace affinity::printing
