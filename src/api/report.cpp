#include "affinity/report.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "api/run_inputs_state.h"
#include "base/cp437.h"
#include "affinity/errors.h"
#include "chapters/chapters.h"
#include "control/driver.h"
#include "report/run.h"
#include "console/console.h"
#include "console/end_signals.h"
#include "console/frame.h"
#include "textbase/text_base.h"

namespace affinity {
namespace {

// Gives the console back on the ways out that are failures already; the run
// that ends well gives it back itself, and a failure there is the run's.
class GiveBackOnFailure {
 public:
  GiveBackOnFailure(ConsoleBackend& backend, const console::Console& console) : backend_(backend), console_(console) {}
  ~GiveBackOnFailure() {
    if (!armed_) return;
    try {
      backend_.give_back(console_.model());
    } catch (...) {
      // The run has failed already; that failure is the one reported.
    }
  }
  // The run gives the console back itself.
  void give_back() {
    armed_ = false;
    backend_.give_back(console_.model());
  }
  GiveBackOnFailure(const GiveBackOnFailure&) = delete;
  GiveBackOnFailure& operator=(const GiveBackOnFailure&) = delete;

 private:
  ConsoleBackend& backend_;
  const console::Console& console_;
  bool armed_ = true;
};

// The missing passages among the run's key steps, in the order of the lookups.
void report_missing_passages(const std::vector<report::KeyStep>& key_steps,
                             const std::function<void(const MissingPassage&)>& on_missing_passage) {
  for (const report::KeyStep& step : key_steps) {
    const auto* lookup = std::get_if<report::KeyLookup>(&step);
    if (!lookup || lookup->found) continue;
    on_missing_passage({lookup->text_base_name, base::cp437_to_utf8(lookup->key), lookup->key.size() > 6});
  }
}

}  // namespace

struct Report::State {
  RecordDocument& document;
  RunInputs inputs;
  ReportOptions options;
  bool ran = false;
};

namespace {

// The inputs as the options give them.
RunInputs inputs_of(const RecordDocument& document, const ReportOptions& options) {
  RunInputs::Given given;
  given.today = options.today;
  given.textbase_dir = options.textbase_dir;
  given.textbase = options.textbase;
  return RunInputs(document, RunInputs::Use::kReport, std::move(given));
}

}  // namespace

Report::Report(RecordDocument& document, ReportOptions options)
    : Report(document, inputs_of(document, options), options) {}

Report::Report(RecordDocument& document, RunInputs inputs, ReportOptions options) {
  if (&inputs.document() != &document || inputs.use() != RunInputs::Use::kReport) {
    throw std::logic_error("Report: the inputs are not a report's on this document");
  }
  state_ = std::make_unique<State>(State{document, std::move(inputs), std::move(options), false});
}

Report::~Report() = default;

const std::string& Report::today() const { return state_->inputs.today(); }

const std::vector<FileRead>& Report::files_read() const { return state_->inputs.files_read(); }

const RunInputs& Report::inputs() const { return state_->inputs; }

void Report::run() {
  if (state_->ran) throw std::logic_error("Report::run: the report has run already");
  state_->ran = true;
  const ReportOptions& options = state_->options;
  HandOffRecord& record = state_->document.record();

  // From here on a printer or screen log that waits for its reader, and
  // everything after, ends at SIGINT, SIGTERM or SIGHUP: Interrupted. A
  // caller with a console of its own keeps its own handlers unless it asks.
  std::optional<console::EndSignalGuard> end_signals;
  if (!options.console || options.end_signals == EndSignals::kAlways) {
    end_signals.emplace();
  } else {
    console::forget_end_signal();  // one that cut an earlier run short is not this run's
  }
  Printer* printer = record.output_device == "P" ? options.printer : nullptr;
  if (record.output_device == "P" && !printer) throw InputError("output_device is \"P\": no printer given");

  // The console is acquired after every check, and given back before anything
  // is handed back and before any error reaches the caller.
  std::optional<TerminalConsole> own_terminal;
  ConsoleBackend& backend = options.console ? *options.console : own_terminal.emplace(record.text_colour);
  backend.acquire();
  console::Console console(backend);
  GiveBackOnFailure give_back(backend, console);
  // The printer opens once the console is acquired (a file is emptied then),
  // and may wait for its reader.
  if (printer && options.brand) printer->take_brand(options.brand);
  if (printer) printer->begin_pages();

  bool script_ran_out = false;
  std::vector<report::KeyStep> key_steps;
  {
    const RunInputs::State& inputs = state_->inputs.state();
    textbase::TextBase text_base(*inputs.base_files);
    report::RunState run(record, console, text_base, *inputs.dictionary, printer);
    if (options.on_missing_passage) run.key_steps = &key_steps;
    // The calling program leaves its frame with the cursor hidden; the module
    // places it nowhere on the screen.
    if (options.draw_frame) {
      console::draw_frame(console, record.frame_colour, record.text_colour);
      console.hide_cursor();
    }
    try {
      control::drive_report(run, state_->inputs.today());
      console.present();
    } catch (const KeyScriptExhausted&) {
      script_ran_out = true;
    }
  }
  give_back.give_back();
  if (script_ran_out) throw KeyScriptExhausted("the key script ran out while the report waited for a key");
  if (options.on_missing_passage) report_missing_passages(key_steps, options.on_missing_passage);
  // A signal noted at the very end still ends the run without a hand-back.
  console::stop_on_end_signal();
  if (printer) {
    printer->end_pages();
    console::stop_on_end_signal();
  }
}

void check_report_record(const RecordDocument& document) {
  control::check_report_settings(document.record(), document.label());
}

void run_report(RecordDocument& document, const ReportOptions& options) { Report(document, options).run(); }

}  // namespace affinity
