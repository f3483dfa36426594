/*
 * Builds a web page's settings from a print request and runs the job that writes the page to a
 * file or standard output. The report prints to the job's device, and nothing goes out until
 * finish() takes the whole page from it. The settings have a function of their own because the
 * in-memory job builds its device from them too.
 */
#include "printing/html_job.h"

#include <memory>
#include <string>

#include "affinity/errors.h"
#include "api/explanation_model.h"
#include "base/file_descriptor.h"
#include "console/output_file.h"
#include "html/html_device.h"
#include "pdf/pdf_device.h"
#include "printing/pdf_job.h"

namespace affinity::printing {
namespace {

// An inch is 72 points or 25.4 mm, so a sheet 612 points wide comes to 215.9 mm.
constexpr double kMillimetresPerPoint = 25.4 / 72;

}  // namespace

html::HtmlSettings html_settings(const PrintRequest& request) {
  html::HtmlSettings settings;
  settings.title = request.title;
  if (!request.pair_names.empty()) settings.description = "Compatibility report for " + request.pair_names;
  settings.lang = request.lang;
  settings.date = request.date;
  const pdf::PaperSize paper = paper_size(request.paper);
  settings.paper_width_mm = paper.width * kMillimetresPerPoint;
  settings.paper_height_mm = paper.height * kMillimetresPerPoint;
  settings.page_length = request.page_length;
  settings.top_margin = request.top_margin;
  // The new pointer aims at a part of the request's explanation but shares ownership of the whole,
  // so the part stays valid while the settings hold it, even after the request is gone.
  if (request.explanation) {
    settings.explanation = std::shared_ptr<const chapters::Explanation>(request.explanation,
                                                                        &request.explanation->model().explanation);
  }
  return settings;
}

namespace {

// The page written once the report has ended, as any whole output is
// (console::write_whole_output): a regular file replaced as one step, so
// that a failed run leaves no half page, anything else through the
// printer's writer; "-" standard output.
class HtmlFileJob : public PrintJob {
 public:
  explicit HtmlFileJob(const PrintRequest& request)
      : label_(request.target.label()),
        path_(request.target.path),
        waiting_(request.waiting_for_reader),
        device_(html_settings(request)) {
    // Standard output has no path to check. For a named file this runs in the constructor, so a
    // refused target ends the run before the report prints.
    if (path_ != "-") console::check_whole_output(path_);
  }
  affinity::Printer& printer() override { return device_; }
  std::string finish() override {
    const std::string page = device_.finish();
    if (path_ == "-") {
      console::OutputFile out = console::OutputFile::standard_output().or_throw<RunError>();
      // The result is an error number, with 0 for success, and is turned into text for the
      // message.
      if (const int error = out.write_all(page); error != 0) {
        throw RunError("standard output: cannot write the report: " + base::errno_text(error));
      }
    } else {
      console::write_whole_output(path_, page, "web page", waiting_);
    }
    return "wrote the report to " + label_ + " (" + pages_text(device_.page_count()) + ")";
  }

 private:
  std::string label_;
  std::string path_;
  console::WaitingForReader waiting_;
  html::HtmlDevice device_;
};

}  // namespace

std::unique_ptr<PrintJob> open_html_file_job(const PrintRequest& request) {
  return std::make_unique<HtmlFileJob>(request);
}

}  // namespace affinity::printing
