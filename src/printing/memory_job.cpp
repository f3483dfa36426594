/*
 * Renders a report into a string instead of a file, with a job class for each format. The raw
 * job's bytes pass through a sink into its string; the other jobs fill theirs from the device in
 * finish(), so their document is empty until then. The document is handed out by reference to a
 * member and is good only while the job lives.
 */
#include "printing/memory_job.h"

#include <string>

#include "affinity/raw_printer.h"
#include "html/html_device.h"
#include "pdf/pdf_device.h"
#include "printing/html_job.h"
#include "printing/pdf_job.h"

namespace affinity::printing {
namespace {

class RawMemoryJob : public MemoryJob {
 public:
  explicit RawMemoryJob(const PrintRequest& request) : sink_(bytes_), raw_(sink_, request.line_end), counter_(raw_) {
    // The start and end of the pages go to raw_ directly, past the counter, so they cannot change
    // the page count.
    raw_.begin_pages();
  }
  Printer& printer() override { return counter_; }
  std::string finish() override {
    raw_.end_pages();
    return "printed " + pages_text(counter_.page_count());
  }
  const std::string& document() const override { return bytes_; }

 private:
  // Declared in the order of the chain: counter_ writes to raw_, raw_ to sink_, sink_ to bytes_.
  // Members are built in this order and destroyed in reverse, so each link outlives the one that
  // refers to it.
  std::string bytes_;
  StringSink sink_;
  RawPrinter raw_;
  CountingPrinter counter_;
};

class PdfMemoryJob : public MemoryJob {
 public:
  explicit PdfMemoryJob(const PrintRequest& request) : device_(open_pdf_device(request)) {}
  Printer& printer() override { return *device_; }
  std::string finish() override {
    bytes_ = device_->finish();
    return "printed " + pages_text(device_->page_count());
  }
  const std::string& document() const override { return bytes_; }

 private:
  std::unique_ptr<pdf::PdfDevice> device_;
  std::string bytes_;
};

class BookletMemoryJob : public MemoryJob {
 public:
  explicit BookletMemoryJob(const PrintRequest& request) : device_(open_booklet_device(request)) {}
  Printer& printer() override { return *device_; }
  std::string finish() override {
    // The booklet is laid out in finish(), so its page count may be asked only afterwards.
    bytes_ = device_->finish();
    return "printed a booklet of " + pages_text(device_->page_count());
  }
  const std::string& document() const override { return bytes_; }

 private:
  std::unique_ptr<DocumentPrinter> device_;
  std::string bytes_;
};

class HtmlMemoryJob : public MemoryJob {
 public:
  explicit HtmlMemoryJob(const PrintRequest& request) : device_(html_settings(request)) {}
  Printer& printer() override { return device_; }
  std::string finish() override {
    bytes_ = device_.finish();
    return "wrote the report (" + pages_text(device_.page_count()) + ")";
  }
  const std::string& document() const override { return bytes_; }

 private:
  html::HtmlDevice device_;
  std::string bytes_;
};

}  // namespace

std::unique_ptr<MemoryJob> open_memory_job(const PrintRequest& request) {
  switch (request.target.format) {
    case PrintFormat::kRaw:
      return std::make_unique<RawMemoryJob>(request);
    case PrintFormat::kPdf:
      return std::make_unique<PdfMemoryJob>(request);
    case PrintFormat::kBook:
      return std::make_unique<BookletMemoryJob>(request);
    case PrintFormat::kHtml:
      // The web page is made after the switch so that every path returns a job. Without a default
      // case, a compiler can still warn when a new format is not handled.
      break;
  }
  return std::make_unique<HtmlMemoryJob>(request);
}

}  // namespace affinity::printing
