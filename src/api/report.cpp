#include "affinity/report.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "affinity/profile.h"
#include "base/cp437.h"
#include "affinity/errors.h"
#include "chapters/chapters.h"
#include "control/driver.h"
#include "report/run.h"
#include "console/console.h"
#include "console/end_signals.h"
#include "console/frame.h"
#include "console/headless.h"
#include "console/printer_device.h"
#include "console/screen_log.h"
#include "terminal/terminal.h"
#include "textbase/check.h"
#include "textbase/dictionary.h"
#include "textbase/text_base.h"

namespace affinity {
namespace {

// Takes the "=== final ===" snapshot on the ways out that are failures
// already; the run that ends well takes it itself, and a failure there is
// the run's.
class FinalSnapshot {
 public:
  explicit FinalSnapshot(console::Console& console) : console_(console) {}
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
  console::Console& console_;
};

}  // namespace

struct Report::State {
  RecordDocument& document;
  ReportOptions options;
  std::string today;
  std::filesystem::path textbase_dir;
  textbase::TextBaseFiles base_files;
  bool ran = false;
};

Report::Report(RecordDocument& document, ReportOptions options)
    : state_(std::make_unique<State>(State{document, std::move(options), {}, {}, {}, false})) {
  const ReportOptions& given = state_->options;
  if (given.console == ConsoleKind::kBackend && !given.backend) {
    throw std::invalid_argument("ReportOptions: console kBackend without a backend");
  }
  // Everything that can be wrong with the input is found before anything is shown.
  control::check_report_settings(document.record(), document.label());
  state_->today = date_text(given.today, given.today_name);
  state_->textbase_dir = given.textbase_dir.empty() ? default_textbase_dir() : given.textbase_dir;
  const std::filesystem::path& dir = state_->textbase_dir;
  HandOffRecord& record = document.record();
  if (!document.dictionary_in_document()) {
    record.word_dictionary = textbase::load_dictionary(dir / textbase::kDictionaryFileName);
  }
  // The run reads the very bytes that were checked: a base replaced while the
  // report runs changes nothing on the screen.
  const auto faults = textbase::check_folder(
      dir, chapters::report_bases(), &record.word_dictionary, &state_->base_files,
      document.dictionary_in_document() ? document.label() + ": word_dictionary"
                                        : (dir / textbase::kDictionaryFileName).string());
  if (!faults.empty()) {
    // A base that is sound with a full dictionary only lacks entries of the
    // record's own: the fault is the record's word_dictionary.
    if (document.dictionary_in_document()) {
      const textbase::Dictionary full(textbase::kDictionaryRoom);
      if (textbase::check_folder(dir, chapters::report_bases(), &full).empty()) {
        throw InputError(document.label() + ": word_dictionary: " + std::to_string(record.word_dictionary.size()) +
                         " entries, fewer than the text base " + dir.string() + " uses: " + faults.front());
      }
    }
    throw InputError("text base " + dir.string() + ": " + faults.front());
  }
}

Report::~Report() = default;

const std::string& Report::today() const { return state_->today; }



void Report::run() {
  if (state_->ran) throw std::logic_error("Report::run: the report has run already");
  state_->ran = true;
  const ReportOptions& options = state_->options;
  HandOffRecord& record = state_->document.record();

  // From here on a printer or screen log that waits for its reader, and
  // everything after, ends at SIGINT, SIGTERM or SIGHUP: Interrupted.
  console::EndSignalGuard end_signals;
  if (record.output_device == "P" && !options.open_printer && !options.printer && !options.printer_sink &&
      !options.printer_path) {
    throw InputError("output_device is \"P\": no printer given");
  }

  std::unique_ptr<console::ScreenLog> screen_log;
  if (options.screen_log) {
    try {
      screen_log = std::make_unique<console::ScreenLog>(options.screen_log->string(), options.screen_log_attributes);
    } catch (const RunError& e) {
      throw InputError(e.what());
    }
  }

  // The terminal is taken over last, and given back (its destructor) before
  // anything is handed back and before any error reaches the caller.
  std::unique_ptr<ConsoleBackend> own_backend;
  ConsoleBackend* backend = options.backend;
  if (options.console == ConsoleKind::kKeyScript) {
    own_backend = std::make_unique<console::HeadlessBackend>(options.key_script);
    backend = own_backend.get();
  } else if (options.console == ConsoleKind::kTerminal) {
    terminal::TerminalOptions terminal;
    terminal.text_colour = record.text_colour;
    own_backend = std::make_unique<terminal::TerminalBackend>(terminal);
    backend = own_backend.get();
  }

  // The printer opens once every check has passed (a file is emptied then),
  // and may wait for its reader.
  std::unique_ptr<console::PrinterDevice> printer;
  Printer* pages = nullptr;
  if (record.output_device == "P") {
    if (options.open_printer) {
      pages = &options.open_printer();
    } else if (options.printer) {
      pages = options.printer;
    } else if (options.printer_sink) {
      printer = std::make_unique<console::PrinterDevice>(*options.printer_sink, options.printer_line_end);
    } else if (options.printer_path) {
      try {
        printer = console::PrinterDevice::open(options.printer_path->string(), options.printer_line_end);
      } catch (const RunError& e) {
        throw InputError(e.what());
      }
    }
    if (printer) pages = printer.get();
  }

  bool script_ran_out = false;
  std::vector<report::KeyStep> key_steps;
  {
    console::Console console(*backend, screen_log.get());
    textbase::TextBase text_base(state_->base_files);
    report::ReportRun run(record, console, text_base, pages);
    if (options.on_missing_passage) run.key_steps = &key_steps;
    FinalSnapshot final_snapshot(console);
    // The calling program leaves its frame with the cursor hidden; the module
    // places it nowhere on the screen.
    if (options.draw_frame) {
      console::draw_frame(console, record.frame_colour, record.text_colour);
      console.hide_cursor();
    }
    try {
      control::run_report(run, state_->today);
      console.present();
    } catch (const KeyScriptExhausted&) {
      script_ran_out = true;
    }
    console.final_snapshot();
  }
  own_backend.reset();
  if (script_ran_out) throw KeyScriptExhausted("the key script ran out while the report waited for a key");
  for (const report::KeyStep& step : key_steps) {
    const auto* lookup = std::get_if<report::KeyLookup>(&step);
    if (!lookup || lookup->found) continue;
    options.on_missing_passage({lookup->text_base_name, base::cp437_to_utf8(lookup->key), lookup->key.size() > 6});
  }
  if (printer) printer->flush();
  // A signal noted at the very end still ends the run without a hand-back.
  console::stop_on_end_signal();
  if (options.on_printed) {
    options.on_printed();
    console::stop_on_end_signal();
  }
}

void run_report(RecordDocument& document, const ReportOptions& options) { Report(document, options).run(); }

std::filesystem::path default_textbase_dir() {
  // Beside the program: <prefix>/bin/affinity finds <prefix>/share/affinity/textbase,
  // wherever the install was put or moved to.
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path beside = (program.parent_path().parent_path() / AFFINITY_RELATIVE_TEXTBASE);
    if (std::filesystem::is_directory(beside, error)) return beside;
  }
  // The build's own program, then a program of the caller's that links the
  // installed library.
  const std::filesystem::path built = AFFINITY_BUILD_TEXTBASE;
  if (std::filesystem::is_directory(built, error)) return built;
  return AFFINITY_INSTALLED_TEXTBASE;
}

}  // namespace affinity
