/*
 * Turns a print request into a booklet printer. open_booklet() fills a BookletSettings from the
 * request and hands it to a BookletPrinter, which passes every call on to the BookletDevice it
 * owns. booklet_route() gives that opener out as a function, so print jobs reach the booklet
 * through DocumentPrinter without naming its classes.
 */
#include <memory>
#include <string>

#include "affinity/version.h"
#include "api/explanation_model.h"
#include "book/booklet.h"
#include "pdf/pdf_device.h"
#include "printing/pdf_job.h"
#include "printing/printing.h"

// The print jobs' route to the booklet, in the programs linked with Pango.
namespace affinity::book {
namespace {

class BookletPrinter : public printing::DocumentPrinter {
 public:
  explicit BookletPrinter(BookletSettings settings) : device_(std::move(settings)) {}
  void send_raw(std::string_view bytes) override { device_.send_raw(bytes); }
  void print_line(std::string_view text, int column) override { device_.print_line(text, column); }
  void print(const PrintedLine& line) override { device_.print(line); }
  void form_feed() override { device_.form_feed(); }
  void take_brand(const std::shared_ptr<const Brand>& brand) override { device_.take_brand(brand); }
  int page_count() const override { return device_.page_count(); }
  std::string finish() override { return device_.finish(); }

 private:
  BookletDevice device_;
};

std::unique_ptr<printing::DocumentPrinter> open_booklet(const printing::PrintRequest& request, std::string* warning) {
  BookletSettings settings;
  const pdf::PaperSize paper = printing::paper_size(request.paper, warning);
  settings.paper_width = paper.width;
  settings.paper_height = paper.height;
  settings.title = request.title;
  // Without names the subject stays empty, which the settings take as none, rather than a phrase
  // that breaks off after "for".
  if (!request.pair_names.empty()) settings.subject = "Compatibility report for " + request.pair_names;
  settings.creator = std::string("affinity ") + affinity::version();
  settings.creation_time = request.creation_time;
  settings.lang = request.lang;
  settings.date = request.date;
  settings.page_length = request.page_length;
  settings.top_margin = request.top_margin;
  if (request.explanation) {
    // The pointer aims at the explanation inside the model but shares ownership of the whole
    // request.explanation, so the model lives as long as the booklet's settings hold it, even
    // after the request is gone.
    settings.explanation = std::shared_ptr<const chapters::Explanation>(request.explanation,
                                                                        &request.explanation->model().explanation);
  }
  return std::make_unique<BookletPrinter>(std::move(settings));
}

}  // namespace
}  // namespace affinity::book

namespace affinity::printing {

OpenBooklet booklet_route() { return book::open_booklet; }

}  // namespace affinity::printing
