#include <memory>

#include "cli/printing.h"
#include "base/errors.h"
#include "control/record_file.h"
#include "print/pdf_device.h"

// The routes of the affinity-print program: PDF pages, CUPS queues.
namespace print {
namespace {

// The sheet size --paper names, or the system's.
PaperSize paper_for(const std::optional<std::string>& name) {
  if (!name) return system_paper();
  if (auto size = find_paper(*name)) return *size;
  std::string known;
  for (const std::string& each : paper_names()) known += (known.empty() ? "" : ", ") + each;
  throw base::InputError("--paper " + *name + ": no such paper size; known sizes: " + known);
}

PdfSettings pdf_settings(const cli::PrintRequest& request) {
  PdfSettings settings;
  settings.paper = paper_for(request.paper);
  settings.page_length = request.page_length;
  settings.title = request.title;
  settings.creation_time = request.creation_time;
  return settings;
}

// PDF pages written to a file once the report has ended: replaced as a
// whole for a regular file, so that a failed run leaves no half document.
class PdfFileJob : public cli::PrintJob {
 public:
  explicit PdfFileJob(const cli::PrintRequest& request)
      : label_(request.target.label()), path_(request.target.path), device_(pdf_settings(request)) {}
  output::Printer& printer() override { return device_; }
  std::string finish() override {
    const std::string pdf = device_.finish();
    control::write_file_atomically(path_, pdf);
    return "printed " + cli::pages_text(device_.page_count()) + " to " + label_;
  }

 private:
  std::string label_;
  std::string path_;
  PdfDevice device_;
};

std::unique_ptr<cli::PrintJob> open_route(const cli::PrintRequest& request) {
  if (request.target.kind == cli::PrinterTarget::Kind::kPath) {
    try {
      return std::make_unique<PdfFileJob>(request);
    } catch (const base::RunError& e) {
      throw base::InputError(e.what());
    }
  }
  throw base::InputError("--printer " + request.target.label() + ": CUPS queues are not reachable yet");
}

}  // namespace
}  // namespace print

namespace cli {

OpenPrintRoute print_routes() { return print::open_route; }

}  // namespace cli
