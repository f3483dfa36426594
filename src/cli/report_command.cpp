#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/errors.h"
#include "chapters/chapters.h"
#include "cli/commands.h"
#include "cli/printing.h"
#include "control/driver.h"
#include "control/number_text.h"
#include "control/record_file.h"
#include "control/run.h"
#include "output/console.h"
#include "output/end_signals.h"
#include "output/frame.h"
#include "output/headless.h"
#include "output/screen_log.h"
#include "output/terminal.h"
#include "profile/profile.h"
#include "textbase/check.h"
#include "textbase/dictionary.h"
#include "textbase/text_base.h"

namespace cli {
namespace {

// Takes the "=== final ===" snapshot on the ways out that are failures
// already; the run that ends well takes it itself, and a failure there is
// the run's.
class FinalSnapshot {
 public:
  explicit FinalSnapshot(output::Console& console) : console_(console) {}
  ~FinalSnapshot() {
    try {
      console_.final_snapshot();
    } catch (...) {
      // The run has failed already; that failure is the one reported.
    }
  }
  FinalSnapshot(const FinalSnapshot&) = delete;
  FinalSnapshot& operator=(const FinalSnapshot&) = delete;

 private:
  output::Console& console_;
};

// Where the handed-back record goes: --out, or RECORD itself.
std::string hand_back_path(const ReportOptions& options) {
  return options.out_path ? *options.out_path : options.record_path;
}

// A target that the run writes must be usable before the report starts, not
// found out after the whole report has been shown. A regular file that is
// replaced from its folder (the record) needs the folder; anything written in
// place (the printer, a device, a pipe) needs itself. A folder is neither.
enum class Writing { kReplacedFromItsFolder, kInPlace };

void check_target(const std::string& path, Writing writing) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (std::filesystem::is_directory(status)) throw base::InputError(path + ": cannot be written: it is a folder");
  if (std::filesystem::exists(status) &&
      (writing == Writing::kInPlace || !std::filesystem::is_regular_file(status))) {
    if (::access(path.c_str(), W_OK) != 0)
      throw base::InputError(path + ": cannot be written: " + std::strerror(errno));
    return;
  }
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  const std::filesystem::path folder = parent.empty() ? std::filesystem::path(".") : parent;
  if (!std::filesystem::is_directory(folder, error)) {
    throw base::InputError(path + ": cannot be written: no folder " + folder.string());
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    throw base::InputError(path + ": cannot be written: " + std::strerror(errno));
  }
}

// SOURCE_DATE_EPOCH: the time a reproducible build gives its documents.
std::optional<long long> source_date_epoch() {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long long seconds = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || seconds < 0) {
    throw base::InputError(std::string("SOURCE_DATE_EPOCH ") + text + ": not a number of seconds");
  }
  return seconds;
}

PrintRequest print_request(const ReportOptions& options, const control::HandOffRecord& record, const std::string& today) {
  PrintRequest request;
  request.target = parse_printer_target(*options.printer_path, options.printer_format);
  if (options.paper && request.target.format != PrintFormat::kPdf) {
    throw base::InputError("--paper " + *options.paper + ": only PDF pages have a paper size");
  }
  request.paper = options.paper;
  request.line_end = options.printer_line_end == "lf" ? output::LineEnd::kLf : output::LineEnd::kCrLf;
  request.page_length = control::number_value(record.page_length);
  // The persons' names as the report writes them in its text.
  control::HandOffRecord copy = record;
  const profile::Profile profile = profile::compute_profile(copy, today);
  request.title = base::cp437_to_utf8("Affinity: " + profile.persons[0].text_name + " and " +
                                         profile.persons[1].text_name);
  request.creation_time = source_date_epoch();
  return request;
}

void hand_back(const control::LoadedRecord& loaded, const ReportOptions& options) {
  const std::string text = control::render_record(loaded, loaded.record);
  const std::string path = hand_back_path(options);
  if (path == "-") {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
      const int error = errno != 0 ? errno : EIO;
      throw base::RunError(std::string("standard output: cannot write the record: ") + std::strerror(error));
    }
    return;
  }
  control::write_file_atomically(path, text);
}

// The passages the run looked up and did not find, one line each on
// standard error, once the terminal is given back.
void warn_missing(const std::vector<control::KeyStep>& key_steps) {
  for (const control::KeyStep& step : key_steps) {
    if (step.kind != control::KeyStep::Kind::kLookup || step.found) continue;
    const std::string key = base::cp437_to_utf8(step.key);
    std::fprintf(stderr, "affinity: warning: text base %s has no passage \"%s\"%s\n", step.text_base_name.c_str(),
                 key.c_str(), step.key.size() > 6 ? " (longer than six characters: never found)" : "");
  }
}

}  // namespace

int report_command(const ReportOptions& options) {
  if (options.out_path == "-" && options.printer_path == "-")
    throw base::InputError("--out - and --printer - cannot both write to standard output");
  // A reader that goes away is a write error (EPIPE) of the target it read.
  std::signal(SIGPIPE, SIG_IGN);

  // Everything that can be wrong with the input is found before anything is shown.
  control::LoadedRecord loaded = control::read_record_file(options.record_path);
  control::HandOffRecord& record = loaded.record;
  control::check_report_settings(record, options.record_path);
  const std::string today = today_text(options.today);

  const std::string dir = options.textbase_dir.empty() ? default_textbase_dir() : options.textbase_dir;
  if (!loaded.dictionary_in_record) {
    record.word_dictionary = textbase::load_dictionary(std::filesystem::path(dir) / textbase::kDictionaryFileName);
  }
  // The run reads the very bytes that were checked: a base replaced while the
  // report runs changes nothing on the screen.
  textbase::TextBaseFiles base_files;
  const auto faults = textbase::check_folder(dir, chapters::report_bases(), &record.word_dictionary, &base_files);
  if (!faults.empty()) throw base::InputError("text base " + dir + ": " + faults.front());

  if (const std::string target = hand_back_path(options); target != "-") {
    check_target(target, Writing::kReplacedFromItsFolder);
  }
  std::optional<PrintRequest> print;
  if (record.output_device == "P") {
    if (!options.printer_path) {
      throw base::InputError(options.record_path +
                             ": output_device is \"P\": --printer names where the printout goes");
    }
    print = print_request(options, record, today);
    const PrinterTarget& target = print->target;
    if (target.kind == PrinterTarget::Kind::kPath && target.path == "-") {
      if (target.format == PrintFormat::kPdf)
        throw base::InputError("--printer -: PDF pages go to a file; name one (--printer FILE.pdf)");
      if (!options.keys_script && ::isatty(STDOUT_FILENO)) {
        throw base::InputError("--printer -: standard output is the terminal that shows the report; "
                               "send it to a file or a pipe");
      }
    } else if (target.kind == PrinterTarget::Kind::kPath) {
      // A document written whole at the end replaces the file from its
      // folder; the raw byte stream is written into the file or device.
      check_target(target.path, target.format == PrintFormat::kPdf ? Writing::kReplacedFromItsFolder
                                                                   : Writing::kInPlace);
    }
  }

  // From here on a printer or screen log that waits for its reader, and
  // everything after, ends at SIGINT, SIGTERM or SIGHUP with 128 + N.
  output::EndSignalGuard end_signals;
  try {
    // A job that empties a file at its start opens only once every check has
    // passed; the others open here, so that a queue that cannot take the
    // pages is refused before anything is shown.
    const bool opening_empties_a_file = print && print->target.kind == PrinterTarget::Kind::kPath &&
                                        print->target.format == PrintFormat::kRaw;
    std::unique_ptr<PrintJob> print_job;
    if (print && !opening_empties_a_file) print_job = open_print_job(*print);

    std::unique_ptr<output::ScreenLog> screen_log;
    if (options.screen_log_path) {
      try {
        screen_log = std::make_unique<output::ScreenLog>(*options.screen_log_path, options.screen_log_attributes);
      } catch (const base::RunError& e) {
        throw base::InputError(e.what());
      }
    }

    // The terminal is taken over last, and given back (its destructor) before
    // the record is written and before any error is printed.
    std::unique_ptr<output::ConsoleBackend> backend;
    if (options.keys_script) {
      backend = std::make_unique<output::HeadlessBackend>(*options.keys_script);
    } else {
      output::TerminalOptions terminal;
      terminal.text_colour = record.text_colour;
      backend = std::make_unique<output::TerminalBackend>(terminal);
    }

    if (print && !print_job) print_job = open_print_job(*print);

    bool script_ran_out = false;
    std::vector<control::KeyStep> key_steps;
    {
      output::Console console(*backend, screen_log.get());
      textbase::TextBase text_base(base_files);
      control::ReportRun run(record, console, text_base, print_job ? &print_job->printer() : nullptr);
      if (options.warn_missing) run.key_steps = &key_steps;
      FinalSnapshot final_snapshot(console);
      // The calling program leaves its frame with the cursor hidden; the module
      // places it nowhere on the screen.
      output::draw_frame(console, record.frame_colour, record.text_colour);
      console.hide_cursor();
      try {
        control::run_report(run, today);
        console.present();
      } catch (const output::KeyScriptExhausted&) {
        script_ran_out = true;
      }
      console.final_snapshot();
    }
    backend.reset();
    if (script_ran_out) {
      std::fprintf(stderr, "affinity: --keys: the key script ran out while the report waited for a key; %s is left as it was\n",
                   options.record_path.c_str());
      return 3;
    }
    warn_missing(key_steps);
    if (print_job) {
      // A signal noted by now ends the run before anything is sent.
      output::stop_on_end_signal();
      const std::string printed = print_job->finish();
      std::fprintf(stderr, "%s\n", printed.c_str());
    }
    // A signal noted at the very end still ends the run without a hand-back.
    output::stop_on_end_signal();
  } catch (const output::Interrupted& e) {
    return 128 + e.signal_number();
  }
  hand_back(loaded, options);
  return 0;
}

}  // namespace cli
