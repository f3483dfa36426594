/*
 * Reads the printing options and decides where a report goes, in what form and which program
 * prints it. The target text becomes a PrinterTarget, whose kind and format then pick the job; the
 * raw file job is defined here, the others are opened elsewhere. When a run needs a library this
 * program lacks, another program takes over the process by execv, so nothing held in memory
 * survives the change. A printer that wraps another counts the pages for the closing line.
 */
#include "printing/printing.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/file_descriptor.h"
#include "brand/svg_logo.h"
#include "base/file_replace.h"
#include "base/program_path.h"
#include "affinity/errors.h"
#include "affinity/raw_printer.h"
#include "printing/html_job.h"
#include "printing/pdf_job.h"
#include "base/cp437.h"

namespace affinity::printing {
namespace {

constexpr std::string_view kFilePrefix = "file:";
constexpr std::string_view kCupsName = "cups";
constexpr std::string_view kCupsPrefix = "cups:";
const char kPrintProgram[] = "affinity-print";
const char kBookProgram[] = "affinity-book";
const char kServeProgram[] = "affinity-serve";

bool ends_with(const std::string& path, std::string_view suffix) {
  if (path.size() < suffix.size()) return false;
  std::string end = path.substr(path.size() - suffix.size());
  // std::tolower is undefined for negative values, which a plain char may have for bytes above
  // 127, hence the cast.
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == suffix;
}

// The raw byte stream written to a file or device as the report prints. The
// job opens as the run opens its printer, and opens the file then.
class FileJob : public PrintJob {
 public:
  explicit FileJob(const PrintRequest& request)
      : label_(request.target.label()),
        raw_(request.target.path, request.line_end, request.waiting_for_reader),
        counter_(raw_) {
    raw_.begin_pages();
  }
  Printer& printer() override { return counter_; }
  std::string finish() override {
    raw_.end_pages();
    return "printed " + pages_text(counter_.page_count()) + " to " + label_;
  }

 private:
  std::string label_;
  // Before counter_, which holds a reference to it. The counter sees only the report's own calls,
  // not the start and end of the pages.
  RawPrinter raw_;
  CountingPrinter counter_;
};

}  // namespace

// Puts the parts back as parse_printer_target split them: queue office with instance draft gives
// cups:office/draft, and no queue gives plain cups.
std::string PrinterTarget::label() const {
  if (kind == Kind::kPath) return path == "-" ? "standard output" : path;
  std::string text = "cups";
  if (!queue.empty()) text += ":" + queue;
  if (!instance.empty()) text += "/" + instance;
  return text;
}

PrinterTarget parse_printer_target(const std::string& text, const std::optional<std::string>& format) {
  PrinterTarget target;
  const std::string_view given = text;
  // The name must be exactly "cups" or go on with a colon, so cups.pdf is a file.
  if (given == kCupsName || given.starts_with(kCupsPrefix)) {
    target.kind = PrinterTarget::Kind::kCups;
    if (given != kCupsName) {
      const std::string_view name = given.substr(kCupsPrefix.size());
      const std::size_t slash = name.find('/');
      // Without a slash the length is npos and the whole name is the queue. Only the first slash
      // splits: cups:a/b/c is queue a, instance b/c.
      target.queue = std::string(name.substr(0, slash));
      if (slash != std::string_view::npos) target.instance = std::string(name.substr(slash + 1));
      // Refuses cups: and cups:/b for the missing queue, and cups:a/ for the instance its slash
      // promises.
      if (target.queue.empty() || (slash != std::string_view::npos && target.instance.empty())) {
        throw InputError("--printer " + text + ": give a queue as cups:QUEUE or cups:QUEUE/INSTANCE");
      }
    }
  } else {
    // One prefix comes off and the rest is a path as it stands, so file:cups names a file called
    // cups, and file:- is still standard output.
    target.path = given.starts_with(kFilePrefix) ? text.substr(kFilePrefix.size()) : text;
    if (target.path.empty()) throw InputError("--printer " + text + ": no file named");
  }

  // A given format wins over the file's ending, so report.pdf with "raw" gets the byte stream. Any
  // word but pdf, book and html gives raw here; none is refused.
  if (format) {
    target.format = *format == "pdf"    ? PrintFormat::kPdf
                    : *format == "book" ? PrintFormat::kBook
                    : *format == "html" ? PrintFormat::kHtml
                                        : PrintFormat::kRaw;
  } else if (target.kind == PrinterTarget::Kind::kCups || ends_with(target.path, ".pdf")) {
    target.format = PrintFormat::kPdf;
  } else if (ends_with(target.path, ".html") || ends_with(target.path, ".htm")) {
    target.format = PrintFormat::kHtml;
  } else {
    target.format = PrintFormat::kRaw;
  }
  // Only an explicit "html" can lead here, since a CUPS target without a format was given PDF
  // above.
  if (target.kind == PrinterTarget::Kind::kCups && target.format == PrintFormat::kHtml) {
    throw InputError("--printer " + text + ": a web page goes to a file; name one (--printer FILE.html)");
  }
  return target;
}

JobOption parse_job_option(const std::string& text) {
  // The first equals sign splits, so a=b=c is name a with value b=c, and a= has an empty value.
  const std::size_t equals = text.find('=');
  std::string name = text.substr(0, equals);
  std::string value = equals == std::string::npos ? "" : text.substr(equals + 1);
  // A bare NAME is NAME=true and noNAME is NAME=false (any case of "no").
  if (equals == std::string::npos) {
    // nocollate becomes collate=false, and a lone "no" leaves an empty name, refused below. A name
    // that itself begins with "no" must be given with its value, as the prefix comes off only when
    // there is no equals sign.
    const bool no = name.size() >= 2 && (name[0] == 'n' || name[0] == 'N') && (name[1] == 'o' || name[1] == 'O');
    value = no ? "false" : "true";
    if (no) name.erase(0, 2);
  }
  const bool name_ok = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
  });
  if (!name_ok) throw InputError("--option " + text + ": give NAME=VALUE, as lp -o takes it");
  return JobOption{name, value};
}

void check_title(const std::string& text) {
  for (std::size_t pos = 0; pos < text.size();) {
    // next_utf8 moves `pos` on past the character it reads, so its start is kept for the message,
    // which counts bytes from 1.
    const std::size_t at = pos;
    const std::optional<char32_t> code = base::next_utf8(text, pos);
    if (!code) throw InputError("--title: not UTF-8 text (byte " + std::to_string(at + 1) + ")");
    // Covers U+0000 to U+001F and U+007F to U+009F. A tab is refused as U+0009; a no-break space,
    // U+00A0, passes.
    if (*code < 0x20 || (*code >= 0x7f && *code < 0xa0)) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(*code));
      throw InputError(std::string("--title: holds the control character ") + hex + "; give a title of text only");
    }
  }
}

void check_raw_printout_target(const std::string& path) {
  if (const auto why = base::in_place_refusal(path)) throw InputError(path + ": " + *why);
}

std::unique_ptr<PrintJob> open_print_job(const PrintRequest& request) {
  const PrinterTarget& target = request.target;
  if (target.kind == PrinterTarget::Kind::kPath && target.format == PrintFormat::kRaw) {
    return std::make_unique<FileJob>(request);
  }
  if (target.kind == PrinterTarget::Kind::kPath && target.format == PrintFormat::kHtml) {
    return open_html_file_job(request);
  }
  if (target.kind == PrinterTarget::Kind::kPath && target.format == PrintFormat::kBook) {
    return open_booklet_file_job(request);
  }
  // PDF is the only format left for a path. Past this line the target is a CUPS queue, and its
  // route gets the whole request, format included.
  if (target.kind == PrinterTarget::Kind::kPath) return open_pdf_file_job(request);
  const OpenPrintRoute route = cups_route();
  if (route == nullptr) throw InputError("--printer " + target.label() + ": this program is built without CUPS");
  return route(request);
}

std::optional<std::string> needs_print_program(const std::optional<std::string>& printer_path,
                                               const std::optional<std::string>& printer_format, bool branded) {
  // A program with both routes skips the parsing, so there a bad --printer is not reported by this
  // function.
  if (printer_path && (cups_route() == nullptr || booklet_route() == nullptr)) {
    const PrinterTarget target = parse_printer_target(*printer_path, printer_format);
    // The target is tested before the format, so a booklet for a queue names --printer when both
    // routes are absent.
    if (target.kind == PrinterTarget::Kind::kCups && cups_route() == nullptr) return "--printer " + target.label();
    if (target.format == PrintFormat::kBook && booklet_route() == nullptr) return std::string("--printer-format book");
  }
  if (branded && !brand::reads_svg_logos()) return std::string("--brand");
  return std::nullopt;
}

// The program a run that needs one is handed over to: a booklet to a file
// without a brand goes to affinity-book, which is linked with Pango but
// without libcups and librsvg and the libraries they bring, so that it
// starts in about half the time; the others go to affinity-print.
const char* print_program(const std::optional<std::string>& printer_path,
                          const std::optional<std::string>& printer_format, bool branded) {
  // A brand needs the SVG logo reader, which affinity-book lacks, so it settles the choice before
  // the target is parsed.
  if (branded || !printer_path) return kPrintProgram;
  const PrinterTarget target = parse_printer_target(*printer_path, printer_format);
  // A booklet for a queue needs the CUPS route too, so only one for a path goes to affinity-book.
  return target.kind == PrinterTarget::Kind::kPath && target.format == PrintFormat::kBook ? kBookProgram
                                                                                         : kPrintProgram;
}

void hand_over_printing(const std::optional<std::string>& printer_path,
                        const std::optional<std::string>& printer_format, bool branded, char** argv) {
  const std::optional<std::string> needed = needs_print_program(printer_path, printer_format, branded);
  if (!needed) return;

  // The print program lies beside this one; no search path decides which
  // program runs.
  std::error_code error;
  const std::filesystem::path self = base::running_program(error);
  if (error) throw InputError(std::string("cannot find ") + kPrintProgram + ": " + error.message());
  const std::string program = (self.parent_path() / print_program(printer_path, printer_format, branded)).string();
  ::execv(program.c_str(), argv);
  // execv returns only when it fails; on success the new program already has the process and this
  // line is not reached.
  throw InputError(*needed + ": cannot run " + program + ": " + base::errno_text(errno));
}

void hand_over_serving(int argc, char** argv) {
  std::error_code error;
  const std::filesystem::path self = base::running_program(error);
  if (error) throw InputError(std::string("cannot find ") + kServeProgram + ": " + error.message());
  // Not const, because the argument list needs a char* into it. The string must stay unchanged and
  // alive until execv.
  std::string program = (self.parent_path() / kServeProgram).string();
  std::vector<char*> args{program.data()};
  // Skips the program's name and "serve": affinity serve A B passes on the new program's path, A
  // and B.
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  // execv finds the end of the list by this null pointer.
  args.push_back(nullptr);
  ::execv(program.c_str(), args.data());
  throw InputError("serve: cannot run " + program + ": " + base::errno_text(errno));
}

// The line is noted only after the inner printer has taken it, so a throw there leaves the count
// as it was.
void CountingPrinter::print_line(std::string_view text, int column) {
  inner_.print_line(text, column);
  lines_after_form_feed_ = true;
}

void CountingPrinter::form_feed() {
  inner_.form_feed();
  // Each form feed counts, even with no line before it. A line, a form feed and a line make 2
  // pages; without the last line it is 1.
  ++form_feeds_;
  lines_after_form_feed_ = false;
}

std::string pages_text(int pages) { return std::to_string(pages) + (pages == 1 ? " page" : " pages"); }

}  // namespace affinity::printing
