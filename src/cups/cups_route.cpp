#include <memory>
#include <string>
#include <string_view>

#include "affinity/raw_printer.h"
#include "printing/pdf_job.h"
#include "printing/printing.h"
#include "cups/cups_queue.h"
#include "pdf/pdf_device.h"

// The CUPS route of the affinity-print program.
namespace affinity::cups {
namespace {

// The job's document named as lp names the file it prints: the title as a
// file name, its words joined by '-' ("Quarterly: Margaret" gives
// "Quarterly-Margaret.pdf"; the title the report gives itself, the persons'
// names alone: "Affinity-Margaret-Ben.pdf"), with ".pdf" for PDF pages and a
// booklet and no extension for the raw byte stream. A word is a run of letters, digits,
// '-', '_' and any character beyond ASCII.
std::string document_name(const printing::PrintRequest& request) {
  std::string title = request.title;
  const std::string_view joint = " and ";
  if (const auto at = request.pair_names.find(joint);
      at != std::string::npos && title == "Affinity: " + request.pair_names) {
    title = "Affinity " + request.pair_names.substr(0, at) + " " + request.pair_names.substr(at + joint.size());
  }
  std::string name;
  bool gap = false;
  for (const char c : title) {
    const auto byte = static_cast<unsigned char>(c);
    const bool word = byte >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                      c == '-' || c == '_';
    if (!word) {
      gap = !name.empty();
      continue;
    }
    if (gap) name += '-';
    gap = false;
    name += c;
  }
  if (name.empty()) name = "Affinity";
  return request.target.format == printing::PrintFormat::kRaw ? name : name + ".pdf";
}

// The pages collected in memory and sent to a CUPS queue as one job when the
// report has ended (a report is a few KB): raw as the file target writes
// them, or as PDF: the printout's pages or the booklet.
class CupsJob : public printing::PrintJob {
 public:
  explicit CupsJob(const printing::PrintRequest& request)
      : queue_(CupsQueue::open(request.target.queue, request.target.instance, job_settings(request))) {
    if (request.target.format == printing::PrintFormat::kPdf) {
      pdf_ = printing::open_pdf_device(request);
    } else if (request.target.format == printing::PrintFormat::kBook) {
      booklet_ = printing::open_booklet_device(request);
    } else {
      raw_ = std::make_unique<RawPrinter>(raw_sink_, request.line_end);
      counter_ = std::make_unique<printing::CountingPrinter>(*raw_);
    }
  }
  Printer& printer() override {
    if (pdf_) return *pdf_;
    if (booklet_) return *booklet_;
    return *counter_;
  }
  std::string warning() const override { return queue_->warning(); }
  std::string finish() override {
    const std::string pdf = pdf_ ? pdf_->finish() : booklet_ ? booklet_->finish() : std::string();
    const int pages = pdf_ ? pdf_->page_count() : booklet_ ? booklet_->page_count() : counter_->page_count();
    const int job = queue_->submit(pdf_ || booklet_ ? std::string_view(pdf) : std::string_view(raw_bytes_));
    // The job as lp names it: the queue, a dash, the job's number.
    const std::string queue = queue_->name().substr(0, queue_->name().find('/'));
    return "sent " + printing::pages_text(pages) + " to cups:" + queue_->name() + " as job " + queue + "-" +
           std::to_string(job);
  }

 private:
  static JobSettings job_settings(const printing::PrintRequest& request) {
    JobSettings settings;
    settings.format = request.target.format == printing::PrintFormat::kRaw ? JobFormat::kRaw : JobFormat::kPdf;
    settings.title = request.title;
    settings.document_name = document_name(request);
    settings.copies = request.copies;
    for (const printing::JobOption& option : request.options) settings.options.emplace_back(option.name, option.value);
    return settings;
  }

  std::unique_ptr<CupsQueue> queue_;
  std::string raw_bytes_;
  StringSink raw_sink_{raw_bytes_};
  std::unique_ptr<RawPrinter> raw_;
  std::unique_ptr<printing::CountingPrinter> counter_;
  std::unique_ptr<pdf::PdfDevice> pdf_;
  std::unique_ptr<printing::DocumentPrinter> booklet_;
};

std::unique_ptr<printing::PrintJob> open_cups_job(const printing::PrintRequest& request) {
  return std::make_unique<CupsJob>(request);
}

}  // namespace
}  // namespace affinity::cups

namespace affinity::printing {

OpenPrintRoute cups_route() { return cups::open_cups_job; }

}  // namespace affinity::printing
