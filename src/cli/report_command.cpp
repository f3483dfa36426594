#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "affinity/errors.h"
#include "affinity/explain.h"
#include "affinity/profile.h"
#include "affinity/record.h"
#include "affinity/report.h"
#include "affinity/run_inputs.h"
#include "affinity/consoles.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/program_output.h"
#include "cli/record_input.h"
#include "cli/usage.h"
#include "printing/printing.h"
#include "printing/brands.h"
#include "printing/program_defaults.h"
#include "printing/run_files.h"

namespace affinity::cli {
namespace {

// `affinity report`: its arguments as the command line gives them. An option
// is a member here, its line in define_report and its use below.
struct ReportArguments {
  std::string record_path;                    // "-": standard input, then --out is required
  std::string textbase_dir;                   // empty: the sample text base built with the program
  std::optional<std::string> out_path;        // "-" for standard output
  std::optional<std::string> printer_path;
  std::string printer_line_end = "crlf";      // "crlf" or "lf"
  std::optional<std::string> printer_format;  // "raw", "pdf", "book" or "html"; none: by the target
  std::optional<std::string> paper;           // sheet size of PDF pages and of a web page's print
  bool with_explanation = false;              // a web page says why each letter was given
  std::optional<std::string> lang;            // a web page's language; none: "en"
  std::optional<std::string> keys_script;     // headless run
  std::optional<std::string> screen_log_path;
  bool screen_log_attributes = false;
  std::optional<std::string> today;  // MM-DD-YYYY
  bool warn_missing = false;         // list the passages not found on standard error
  bool strict_dates = false;         // a birth date not as the format has it is an input error
  std::optional<int> copies;         // cups targets, as lp -n
  std::vector<std::string> job_options;  // cups targets: NAME=VALUE each, as lp -o
  std::optional<std::string> title;  // the job's, and a PDF's, title
  std::optional<std::string> brand_path;  // the practitioner's brand file
};

// Where the handed-back record goes: --out, or RECORD itself.
std::string hand_back_path(const ReportArguments& arguments) {
  return arguments.out_path ? *arguments.out_path : arguments.record_path;
}

// A printer, PDF file, web page or screen log that is a FIFO nobody reads
// yet: said once, on standard error, while the run waits for its reader.
void say_waiting_for_reader(const std::string& path) { print_message("waiting for a reader on " + path); }

printing::PrintRequest print_request(const ReportArguments& arguments, const affinity::RunInputs& inputs) {
  const affinity::HandOffRecord& record = inputs.document().record();
  printing::PrintRequest request;
  request.waiting_for_reader = say_waiting_for_reader;
  request.target = printing::parse_printer_target(*arguments.printer_path, arguments.printer_format);
  const bool page = request.target.format == printing::PrintFormat::kHtml;
  if (arguments.paper && request.target.format == printing::PrintFormat::kRaw) {
    throw affinity::InputError("--paper " + *arguments.paper + ": only PDF pages have a paper size");
  }
  if (arguments.with_explanation && !page && request.target.format != printing::PrintFormat::kBook) {
    throw affinity::InputError("--with-explanation: only the web page and the booklet carry the explanation "
                               "(--printer FILE.html, or --printer-format book)");
  }
  if (arguments.lang && request.target.format == printing::PrintFormat::kRaw) {
    throw affinity::InputError("--lang " + *arguments.lang +
                               ": a raw printout has no language; the web page and PDF pages have one "
                               "(--printer FILE.html or FILE.pdf)");
  }
  if (arguments.brand_path && request.target.format == printing::PrintFormat::kRaw) {
    throw affinity::InputError("--brand " + *arguments.brand_path +
                               ": a raw printout carries no brand; the web page and PDF pages do "
                               "(--printer FILE.html or FILE.pdf)");
  }
  if (arguments.lang && !printing::language_tag(*arguments.lang)) {
    throw affinity::InputError("--lang " + *arguments.lang + ": not a language tag (such as en, de or pt-BR)");
  }
  request.paper = arguments.paper;
  request.line_end =
      arguments.printer_line_end == "lf" ? affinity::PrinterLineEnd::kLf : affinity::PrinterLineEnd::kCrLf;
  request.page_length = inputs.page_length();
  request.top_margin = inputs.top_margin();
  if (arguments.lang) request.lang = *arguments.lang;
  request.date = inputs.today();
  // The explanation's keys as the chapters look them up, without a text base.
  if (arguments.with_explanation) {
    affinity::RunInputs::Given given;
    given.today = inputs.today();
    request.explanation = std::make_shared<const affinity::Explanation>(
        affinity::RunInputs(inputs.document(), affinity::RunInputs::Use::kExplanation, std::move(given)));
  }
  if (arguments.title) printing::check_title(*arguments.title);
  // A CUPS job, a PDF and a web page are named by the persons, as the report
  // writes them in its text; a raw printout to a file has no name.
  const bool to_path = request.target.kind == printing::PrinterTarget::Kind::kPath;
  if (!to_path || request.target.format != printing::PrintFormat::kRaw) {
    const std::array<std::string, affinity::kPersons> names = affinity::person_text_names(record);
    request.pair_names = affinity::cp437_to_utf8(names[0]) + " and " + affinity::cp437_to_utf8(names[1]);
    request.title = arguments.title ? *arguments.title : "Affinity: " + request.pair_names;
  }
  request.creation_time = printing::source_date_epoch();

  // What goes with a CUPS job; a file has no copies and no job options, and
  // a raw printout no title.
  if (to_path && arguments.copies) {
    throw affinity::InputError("--copies " + std::to_string(*arguments.copies) + ": only a cups printer target makes "
                               "copies; --printer " + *arguments.printer_path + " is a file");
  }
  if (to_path && !arguments.job_options.empty()) {
    throw affinity::InputError("--option " + arguments.job_options.front() + ": only a cups printer target takes job "
                               "options; --printer " + *arguments.printer_path + " is a file");
  }
  if (to_path && arguments.title && request.target.format == printing::PrintFormat::kRaw) {
    throw affinity::InputError("--title: a raw printout has no title; it names a cups job or a PDF's document");
  }
  request.copies = arguments.copies;
  for (const std::string& text : arguments.job_options) {
    request.options.push_back(printing::parse_job_option(text));
    if (arguments.copies && request.options.back().name == "copies")
      throw affinity::InputError("--option " + text + ": --copies gives the copies already");
  }
  return request;
}

// For the output device "P": where the pages go, checked before anything is
// shown; nothing for the other devices.
std::optional<printing::PrintRequest> checked_print_request(const ReportArguments& arguments,
                                                            const affinity::RunInputs& inputs) {
  const affinity::HandOffRecord& record = inputs.document().record();
  if (record.output_device != "P") {
    if (arguments.printer_path)
      print_message("warning: --printer " + *arguments.printer_path + ": " + record_label(arguments.record_path) +
                    "'s output_device is \"" + affinity::cp437_to_utf8(record.output_device) +
                    "\", not \"P\": nothing is printed");
    return std::nullopt;
  }
  if (!arguments.printer_path) {
    throw affinity::InputError(record_label(arguments.record_path) +
                               ": output_device is \"P\": --printer names where the printout goes");
  }
  printing::PrintRequest print = print_request(arguments, inputs);
  const printing::PrinterTarget& target = print.target;
  if (target.kind == printing::PrinterTarget::Kind::kPath && target.path == "-") {
    if (target.format == printing::PrintFormat::kPdf)
      throw affinity::InputError("--printer -: PDF pages go to a file; name one (--printer FILE.pdf)");
    if (!arguments.keys_script && ::isatty(STDOUT_FILENO)) {
      throw affinity::InputError("--printer -: standard output is the terminal that shows the report; "
                                 "send it to a file or a pipe");
    }
  } else if (target.kind == printing::PrinterTarget::Kind::kPath) {
    // The raw byte stream is written into the file or device; a document
    // written whole at the end is checked by its job as it opens.
    if (target.format == printing::PrintFormat::kRaw) printing::check_raw_printout_target(target.path);
  }
  return print;
}

// The pages of a run that prints, as the print job of --printer takes them.
// A job that empties a file at its start (the raw printout of a path) opens
// only when the run opens the printer, once every check has passed; the
// others open at start-up (open_now), so that a queue that cannot take the
// pages is refused before anything is shown.
class JobPrinter : public affinity::Printer {
 public:
  std::optional<printing::PrintRequest> request;

  void open_now() {
    const bool empties_a_file = request->target.kind == printing::PrinterTarget::Kind::kPath &&
                                request->target.format == printing::PrintFormat::kRaw;
    if (empties_a_file) return;
    job_ = printing::open_print_job(*request);
    const std::string warnings = job_->warning();
    for (std::size_t from = 0; from < warnings.size();) {
      const std::size_t end = std::min(warnings.find('\n', from), warnings.size());
      print_message(std::string_view(warnings).substr(from, end - from));
      from = end + 1;
    }
  }
  // A job that opens with the run takes the brand as it opens.
  void take_brand(const std::shared_ptr<const affinity::Brand>& brand) override {
    brand_ = brand;
    if (job_) job_->printer().take_brand(brand);
  }
  void begin_pages() override {
    if (job_) return;
    job_ = printing::open_print_job(*request);
    if (brand_) job_->printer().take_brand(brand_);
  }
  void send_raw(std::string_view bytes) override { job_->printer().send_raw(bytes); }
  void print_line(std::string_view text, int column) override { job_->printer().print_line(text, column); }
  void form_feed() override { job_->printer().form_feed(); }
  void print(const affinity::PrintedLine& line) override { job_->printer().print(line); }
  // The line that says where the pages went.
  void end_pages() override { print_error_line(job_->finish()); }

 private:
  std::unique_ptr<printing::PrintJob> job_;
  std::shared_ptr<const affinity::Brand> brand_;
};

// The consoles of a run as the command line asks for them: the terminal, or
// a key script, with a screen log around either.
struct RunConsoles {
  explicit RunConsoles(const ReportArguments& arguments, int text_colour) {
    if (arguments.keys_script) {
      inner = &keys.emplace(*arguments.keys_script);
    } else {
      inner = &terminal.emplace(text_colour);
    }
    if (arguments.screen_log_path)
      inner = &log.emplace(*inner, *arguments.screen_log_path, arguments.screen_log_attributes, say_waiting_for_reader);
  }
  std::optional<affinity::KeyScriptConsole> keys;
  std::optional<affinity::TerminalConsole> terminal;
  std::optional<affinity::ScreenLogConsole> log;
  affinity::ConsoleBackend* inner = nullptr;
};

// The run's options as the command line sets them. Every run ends at SIGINT,
// SIGTERM and SIGHUP, a headless one too.
affinity::ReportOptions run_options(const ReportArguments& arguments, affinity::ConsoleBackend& console,
                                    affinity::Printer& printer, std::shared_ptr<const affinity::Brand> brand) {
  affinity::ReportOptions run;
  run.brand = std::move(brand);
  run.console = &console;
  run.end_signals = affinity::EndSignals::kAlways;
  run.printer = &printer;
  // The passages looked up and not found, one line each on standard error,
  // once the terminal is given back.
  if (arguments.warn_missing) {
    run.on_missing_passage = [](const affinity::MissingPassage& missing) {
      print_message("warning: text base " + missing.text_base_name + " has no passage \"" + missing.key + "\"" +
                    (missing.never_found ? " (longer than six characters: never found)" : ""));
    };
  }
  return run;
}

void hand_back(const affinity::RecordDocument& document, const ReportArguments& arguments) {
  const std::string path = hand_back_path(arguments);
  if (path == "-") {
    const std::string text = document.to_json();
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
      const int error = errno != 0 ? errno : EIO;
      throw affinity::RunError("standard output: cannot write the record: " + write_failure_reason(error));
    }
    return;
  }
  document.write_file(path);
}

int report_command(const ReportArguments& arguments) {
  // Checked here rather than by the parser, whose help would list it as "Needs:".
  if (arguments.screen_log_attributes && !arguments.screen_log_path)
    throw affinity::InputError("--screen-log-attributes requires --screen-log (see 'affinity report --help')");
  if (arguments.out_path == "-" && arguments.printer_path == "-")
    throw affinity::InputError("--out - and --printer - cannot both write to standard output");
  if (arguments.record_path == "-" && !arguments.out_path) {
    throw affinity::InputError("RECORD -: the record read from standard input cannot be written back there; name "
                               "where it goes with --out FILE or --out - (see 'affinity report --help')");
  }
  // A reader that goes away is a write error (EPIPE) of the target it read.
  std::signal(SIGPIPE, SIG_IGN);

  // Everything that can be wrong with the input is found before anything is shown.
  affinity::RecordDocument document = read_record(arguments.record_path, true);
  affinity::RunInputs::Given given;
  given.today = arguments.today;
  given.today_name = "--today";
  given.textbase_dir = arguments.textbase_dir;
  given.default_textbase_dir = [] { return printing::textbase_dir_or_own({}); };
  affinity::RunInputs inputs(document, affinity::RunInputs::Use::kReport, std::move(given));
  const std::vector<std::string> date_warnings = birth_date_lines(document, inputs.today(), arguments.strict_dates);
  std::shared_ptr<const affinity::Brand> brand;
  std::vector<std::string> brand_files;
  if (arguments.brand_path) brand = printing::load_brand(*arguments.brand_path, &brand_files);
  RunConsoles consoles(arguments, document.record().text_colour);
  JobPrinter printer;
  affinity::Report report(document, std::move(inputs), run_options(arguments, *consoles.inner, printer, brand));
  if (const std::string target = hand_back_path(arguments); target != "-") {
    affinity::RecordDocument::check_write_target(target);
  }
  printer.request = checked_print_request(arguments, report.inputs());
  const auto& print = printer.request;
  std::vector<affinity::FileRead> read = report.files_read();
  if (std::optional<affinity::FileRead> record = document.file_read()) read.push_back(std::move(*record));
  if (std::optional<affinity::FileRead> input = standard_input_read(arguments.record_path)) read.push_back(*input);
  printing::check_outputs_apart({arguments.record_path, arguments.out_path, print ? print->target.file() : std::nullopt,
                                 arguments.screen_log_path, report.inputs().textbase_dir(), std::move(read),
                                 std::move(brand_files)});

  // Said once every check has passed, before anything is shown.
  for (const std::string& line : date_warnings) print_message(line);
  try {
    if (print) printer.open_now();
    report.run();
  } catch (const affinity::KeyScriptExhausted&) {
    print_message("--keys: the key script ran out while the report waited for a key; " +
                  (arguments.record_path == "-" ? std::string("the record is not handed back")
                                                : arguments.record_path + " is left as it was"));
    return 3;
  } catch (const affinity::Interrupted& e) {
    return 128 + e.signal_number();
  }
  hand_back(document, arguments);
  return 0;
}

}  // namespace

CommandRun define_report(CLI::App& command, const OptionsNamed& named) {
  auto arguments = std::make_shared<ReportArguments>();
  ReportArguments& a = *arguments;
  command.add_option("RECORD", a.record_path, "the hand-off record (JSON); '-': standard input, with --out")
      ->required()
      ->type_name("FILE")
      ->check(names_a_path("file"));
  if (named("--textbase"))
    command.add_option("--textbase", a.textbase_dir, "folder with the seven text bases and WORDS.TXT")
        ->type_name("DIR")
        ->check(names_a_path("folder"))
        ->default_function(textbase_default_text);
  if (named("--out"))
    command.add_option("--out", a.out_path,
                       "where the handed-back record goes ('-': standard output; default: RECORD itself)")
        ->type_name("FILE")
        ->check(names_a_path("file"));
  if (named("--printer"))
    command.add_option("--printer", a.printer_path,
                       "where printed output goes (output device \"P\"): PATH, '-' (standard output), "
                       "file:PATH, cups, cups:QUEUE[/INSTANCE]")
        ->type_name("TARGET")
        ->check(names_a_path("printer"));
  if (named("--printer-format"))
    command.add_option("--printer-format", a.printer_format,
                       "raw, pdf, book (the report typeset as a booklet, a PDF) or html (default: pdf for cups and "
                       "*.pdf, html for *.html and *.htm, else raw)")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"raw", "pdf", "book", "html"}));
  if (named("--paper"))
    command.add_option("--paper", a.paper,
                       "sheet size of PDF pages, of a booklet and of a web page's print: a4, letter, ... (default: the system's)")
        ->type_name("NAME");
  if (named("--with-explanation"))
    command.add_flag("--with-explanation", a.with_explanation,
                     "html, book: each chapter says why each letter was given (on the web page closed until opened)");
  if (named("--lang"))
    command.add_option("--lang", a.lang, "html, book, pdf: the document's language tag, and a booklet's hyphenation (default: en)")
        ->type_name("TAG");
  if (named("--brand"))
    command.add_option("--brand", a.brand_path,
                       "html, book, pdf: the practitioner's brand (a JSON file: name, subtitle, contact, footer, accent, "
                       "logo) on the web page, on the booklet's cover and footers and on the PDF's first sheet")
        ->type_name("FILE")
        ->check(names_a_path("file"));
  if (named("--printer-line-end"))
    command.add_option("--printer-line-end", a.printer_line_end, "the bytes that end a raw printed line: crlf or lf")
        ->type_name("END")
        ->check(CLI::IsMember({"crlf", "lf"}))
        ->capture_default_str();
  if (named("--keys"))
    command.add_option("--keys", a.keys_script, "headless run: key tokens instead of the terminal (see below)")
        ->type_name("SCRIPT");
  if (named("--screen-log"))
    command.add_option("--screen-log", a.screen_log_path, "append the screen to FILE at each key wait and at the end")
        ->type_name("FILE")
        ->check(names_a_path("file"));
  if (named("--screen-log-attributes"))
    command.add_flag("--screen-log-attributes", a.screen_log_attributes,
                     "with --screen-log: add every cell's colour attribute");
  if (named("--today"))
    command.add_option("--today", a.today, "the date ages are computed from, MM-DD-YYYY (default: today)")
        ->type_name("DATE");
  if (named("--strict-dates"))
    command.add_flag("--strict-dates", a.strict_dates,
                     "a birth date that is not MM-DD-YYYY, or gives an age below 0 or above 150, is an error "
                     "(status 2), not a warning");
  if (named("--warn-missing"))
    command.add_flag("--warn-missing", a.warn_missing,
                     "after the report, list on standard error every passage looked up and not found "
                     "(also AFFINITY_WARN_MISSING=1)");
  if (named("--copies"))
    command.add_option("--copies", a.copies,
                       "cups targets: the number of copies, as lp -n (default: the destination's)")
        ->type_name("N")
        ->check(CLI::Validator(CLI::Range(1, 999999)).description(""));
  if (named("--option"))
    command.add_option("--option", a.job_options,
                       "cups targets: a job option, as lp -o (sides=two-sided-long-edge, media=a4; repeatable); "
                       "over the destination's own (lpoptions, the instance's)")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false);
  if (named("--title"))
    command.add_option("--title", a.title,
                       "the title of the cups job, the PDF or the web page (default: \"Affinity: NAME and NAME\")")
        ->type_name("TEXT");
  command.footer(kReportHelpFooter);
  return [arguments](const ProgramCall& call) {
    printing::hand_over_printing(arguments->printer_path, arguments->printer_format, arguments->brand_path.has_value(),
                                 call.argv);
    const char* warn_missing = std::getenv("AFFINITY_WARN_MISSING");
    if (warn_missing && std::string(warn_missing) == "1") arguments->warn_missing = true;
    return report_command(*arguments);
  };
}

}  // namespace affinity::cli
