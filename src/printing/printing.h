#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "affinity/explain.h"
#include "affinity/printer.h"

// Where a printed report goes (--printer, --printer-format, --paper) and what
// happens to the pages when the report has ended.
namespace affinity::printing {

// raw: the byte stream as printed; pdf: the printed pages, line for line;
// book: the report typeset as a booklet (a PDF); html: a web page.
enum class PrintFormat { kRaw, kPdf, kBook, kHtml };

struct PrinterTarget {
  enum class Kind { kPath, kCups };
  Kind kind = Kind::kPath;
  std::string path;      // kPath: a file or device
  std::string queue;     // kCups: empty for the default destination
  std::string instance;  // kCups: empty for the queue itself
  PrintFormat format = PrintFormat::kRaw;

  // The target as the closing line names it: the path ("standard output"
  // for "-"), or cups:QUEUE[/INSTANCE].
  std::string label() const;
  // The file or device written ("-": standard output), or nothing for a
  // CUPS queue.
  std::optional<std::string> file() const {
    return kind == Kind::kPath ? std::optional<std::string>(path) : std::nullopt;
  }
};

// --printer TEXT: PATH, file:PATH, cups or cups:QUEUE[/INSTANCE]. `format`
// is --printer-format ("raw", "pdf", "book" or "html"); without it CUPS targets and
// files ending in ".pdf" get PDF, files ending in ".html" or ".htm" a web
// page, the others raw. Throws affinity::InputError.
PrinterTarget parse_printer_target(const std::string& text, const std::optional<std::string>& format);

// One --option NAME=VALUE, as lp -o takes it.
struct JobOption {
  std::string name;
  std::string value;
};

// --option TEXT: NAME=VALUE with a NAME of letters, digits, '-', '_' and
// '.'; the value as given (a list is "a,b"). As lp -o, a bare NAME is
// NAME=true and noNAME is NAME=false. Throws affinity::InputError.
JobOption parse_job_option(const std::string& text);

// --title TEXT: UTF-8 without control characters, since it names a job in
// the queue's listings and a PDF's document. Throws affinity::InputError.
void check_title(const std::string& text);

// Everything a print route needs to know at start-up.
struct PrintRequest {
  PrinterTarget target;
  std::optional<std::string> paper;         // --paper; none: the system's paper size
  affinity::PrinterLineEnd line_end = affinity::PrinterLineEnd::kCrLf;
  int page_length = 0;                      // the record's page length in lines
  int top_margin = 0;                       // the record's top margin in lines
  // Both empty for a raw printout to a file, which has no title.
  std::string title;                        // UTF-8: --title, else "Affinity: NAME and NAME"
  std::string pair_names;                   // UTF-8, "NAME and NAME" as the report writes them
  std::optional<long long> creation_time;   // SOURCE_DATE_EPOCH
  // The language of a web page or PDF pages (--lang); a web page's: the
  // date the report counts ages to, and with --with-explanation why each
  // chapter's letters (nothing: none).
  std::string lang = "en";
  std::string date;
  std::shared_ptr<const affinity::Explanation> explanation;
  // A FIFO at the target with no reader a second after its open is waited
  // for; this is told so, once, with the path (the program says so on
  // standard error).
  std::function<void(const std::string& path)> waiting_for_reader;
  // CUPS targets only: over the destination's own options, as lp -n and -o.
  std::optional<int> copies;                // --copies
  std::vector<JobOption> options;           // --option, in the order given
};

// A printout on its way: the device the report prints to, and what is done
// with the pages once the report has ended.
class PrintJob {
 public:
  virtual ~PrintJob() = default;
  virtual affinity::Printer& printer() = 0;
  // Said on standard error at start-up, a line each, when the pages may not
  // come out as asked (an option the destination declares nothing for) or
  // not at once (a stopped printer); empty when there is nothing to say.
  virtual std::string warning() const { return {}; }
  // Writes or sends the pages; gives the line for standard error ("printed 5
  // pages to report.pdf"). Throws affinity::RunError. A job destroyed without
  // finish() sends nothing.
  virtual std::string finish() = 0;
};

// Opens the job at start-up, before anything is shown. Throws
// affinity::InputError for a target that cannot take the pages.
std::unique_ptr<PrintJob> open_print_job(const PrintRequest& request);

// Refuses, before anything is shown, a file or device that a raw printout
// could not be written to where it stands: the printout opens it only as it
// begins, since a file written over loses what it held. Throws
// affinity::InputError "PATH: cannot be written: ...".
void check_raw_printout_target(const std::string& path);

// The CUPS route. The affinity-print program has it; the affinity program
// (static) links without it (nullptr here) and hands CUPS runs over to
// affinity-print, so that a run that does not print to CUPS never loads
// libcups.
using OpenPrintRoute = std::unique_ptr<PrintJob> (*)(const PrintRequest&);
OpenPrintRoute cups_route();

// A device that draws the whole document at the end: the booklet.
class DocumentPrinter : public affinity::Printer {
 public:
  // The document's pages once finish() has run.
  virtual int page_count() const = 0;
  // Lays out the document and gives its bytes. Throws affinity::RunError.
  virtual std::string finish() = 0;
};

// The booklet's route: the device for the request's paper (--paper, else
// the system's; `warning` as for paper_size), title, language and date.
// Throws affinity::InputError for an unknown paper size. The programs linked
// with Pango have it (affinity-print, affinity-serve); the static affinity
// program has none (nullptr here) and hands booklet runs over to
// affinity-print.
using OpenBooklet = std::unique_ptr<DocumentPrinter> (*)(const PrintRequest&, std::string* warning);
OpenBooklet booklet_route();

// Whether this run needs affinity-print, as what it asks for needs a library
// this program is linked without: a CUPS target without the CUPS route, a
// booklet without the booklet's route, a brand (`branded`: --brand) when this
// program cannot read an SVG logo. Gives the option that needs it
// ("--printer cups:office", "--printer-format book", "--brand"), or nothing.
// `printer_path` and `printer_format` are --printer and --printer-format;
// throws affinity::InputError for a bad --printer, as parse_printer_target.
std::optional<std::string> needs_print_program(const std::optional<std::string>& printer_path,
                                               const std::optional<std::string>& printer_format, bool branded);

// When the run needs affinity-print (needs_print_program), runs it (beside
// this program) in this one's place with the same arguments; a booklet to a
// file without a brand runs affinity-book instead, the same program without
// the CUPS route and the SVG logo reader, which starts faster. Returns when
// there is nothing to hand over; throws affinity::InputError when the
// hand-over fails.
void hand_over_printing(const std::optional<std::string>& printer_path,
                        const std::optional<std::string>& printer_format, bool branded, char** argv);

// `affinity serve`: the report service is a program of its own,
// affinity-serve (beside this one), linked dynamically with its HTTP library
// so that this program stays static; it runs in this one's place with the
// arguments after "serve". Throws affinity::InputError when it cannot run.
[[noreturn]] void hand_over_serving(int argc, char** argv);

// A device that passes every call on and counts the pages: each form feed
// ends one, and lines after the last form feed are one more.
class CountingPrinter : public affinity::Printer {
 public:
  explicit CountingPrinter(affinity::Printer& inner) : inner_(inner) {}
  void take_brand(const std::shared_ptr<const affinity::Brand>& brand) override { inner_.take_brand(brand); }
  void send_raw(std::string_view bytes) override { inner_.send_raw(bytes); }
  void print_line(std::string_view text, int column) override;
  void print(const affinity::PrintedLine& line) override { inner_.print(line); lines_after_form_feed_ = true; }
  void form_feed() override;
  int page_count() const { return form_feeds_ + (lines_after_form_feed_ ? 1 : 0); }

 private:
  affinity::Printer& inner_;
  int form_feeds_ = 0;
  bool lines_after_form_feed_ = false;
};

// "5 pages", "1 page".
std::string pages_text(int pages);

}  // namespace affinity::printing
