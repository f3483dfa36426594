#include <memory>
#include <string>

#include "cli/printing.h"
#include "base/errors.h"
#include "control/record_file.h"
#include "output/printer_device.h"
#include "print/cups_queue.h"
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

// The pages collected in memory and sent to a CUPS queue as one job when the
// report has ended (a report is a few KB): raw as the file target writes
// them, or as PDF.
class CupsJob : public cli::PrintJob {
 public:
  explicit CupsJob(const cli::PrintRequest& request)
      : queue_(CupsQueue::find(request.target.queue, request.target.instance)), title_(request.title) {
    if (request.target.format == cli::PrintFormat::kPdf) {
      pdf_ = std::make_unique<PdfDevice>(pdf_settings(request));
    } else {
      raw_ = std::make_unique<output::PrinterDevice>(raw_bytes_, request.line_end);
      counter_ = std::make_unique<cli::CountingPrinter>(*raw_);
    }
  }
  output::Printer& printer() override {
    if (pdf_) return *pdf_;
    return *counter_;
  }
  std::string warning() const override { return queue_->warning(); }
  std::string finish() override {
    const std::string pdf = pdf_ ? pdf_->finish() : std::string();
    const int pages = pdf_ ? pdf_->page_count() : counter_->page_count();
    const int job = queue_->submit(pdf_ ? std::string_view(pdf) : std::string_view(raw_bytes_),
                                   pdf_ ? JobFormat::kPdf : JobFormat::kRaw, title_);
    // The job as lp names it: the queue, a dash, the job's number.
    const std::string queue = queue_->name().substr(0, queue_->name().find('/'));
    return "sent " + cli::pages_text(pages) + " to cups:" + queue_->name() + " as job " + queue + "-" +
           std::to_string(job);
  }

 private:
  std::unique_ptr<CupsQueue> queue_;
  std::string title_;
  std::string raw_bytes_;
  std::unique_ptr<output::PrinterDevice> raw_;
  std::unique_ptr<cli::CountingPrinter> counter_;
  std::unique_ptr<PdfDevice> pdf_;
};

std::unique_ptr<cli::PrintJob> open_route(const cli::PrintRequest& request) {
  try {
    if (request.target.kind == cli::PrinterTarget::Kind::kCups) return std::make_unique<CupsJob>(request);
    return std::make_unique<PdfFileJob>(request);
  } catch (const base::RunError& e) {
    throw base::InputError(e.what());
  }
}

}  // namespace
}  // namespace print

namespace cli {

OpenPrintRoute print_routes() { return print::open_route; }

}  // namespace cli
