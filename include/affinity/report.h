#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "affinity/brand.h"
#include "affinity/console.h"
#include "affinity/consoles.h"
#include "affinity/errors.h"
#include "affinity/printer.h"
#include "affinity/record.h"
#include "affinity/run_inputs.h"

// Running the report: the record's output device says where it goes ("S" the
// screen, "P" the printer with the stop prompt on the screen, "F" counted and
// shown nowhere); the options say which console and printer stand for them.
namespace affinity {

// Whether the end signals end the run (Interrupted): SIGINT, SIGTERM, SIGHUP,
// and each other signal whose default would end the process (SIGQUIT,
// SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL,
// SIGPWR, the real-time signals) where the process leaves it at that default;
// SIGXFSZ at its default is ignored meanwhile, so that a write past a file
// size limit fails (RunError, "File too large"). The run puts its handlers in
// for its length and the caller's back after it.
enum class EndSignals {
  kOnOwnTerminal,  // only when the run owns the terminal (ReportOptions::console left empty)
  kAlways,         // for the whole run, whatever the console (a headless run's printer may wait for its reader)
};

// A passage the report looked up and did not find.
struct MissingPassage {
  std::string text_base_name;  // such as "2P4A"
  std::string key;             // UTF-8
  bool never_found = false;    // the key is longer than six characters
};

struct ReportOptions {
  // The folder with the seven text bases and WORDS.TXT; empty: the text base
  // installed with the module (installed_textbase_dir()). Not read when
  // `textbase` is given.
  std::filesystem::path textbase_dir;
  // A folder loaded and checked before (TextBaseFolder::load), which the
  // report takes as it is instead of reading textbase_dir: for a caller that
  // runs many reports over one folder.
  std::shared_ptr<const TextBaseFolder> textbase;
  // The date ages are counted to, MM-DD-YYYY; nothing: the system clock's.
  std::optional<std::string> today;

  // Where the screen is; it must outlive the run. Nothing: the real
  // terminal, a TerminalConsole of the run's own. Else the caller's window,
  // or a KeyScriptConsole or ScreenLogConsole (consoles.h).
  ConsoleBackend* console = nullptr;
  // Draws the frame around the report area first, in the record's frame and
  // text colours, and hides the cursor, as the calling program would have
  // left the screen.
  bool draw_frame = true;
  EndSignals end_signals = EndSignals::kOnOwnTerminal;

  // Where the pages go for the output device "P"; it must outlive the run.
  // Nothing: none, and a record whose device is "P" is refused. A RawPrinter
  // (raw_printer.h) writes the byte stream to a file, a device or the caller's
  // sink; the caller's own Printer takes the pages line by line.
  Printer* printer = nullptr;
  // The practitioner's brand, for the printer's document: handed to the
  // printer (Printer::take_brand) as the run opens it. Nothing: none.
  std::shared_ptr<const Brand> brand;

  // Called for each passage the run looked up and did not find, in the order
  // of the lookups, once the console is given back and before the printer's
  // last bytes are written.
  std::function<void(const MissingPassage&)> on_missing_passage;
};

// One run of the report over a record. Constructing it checks the input
// before anything is shown, as RunInputs (run_inputs.h) does for a report: the
// record's output device, page length and top margin, the date and the text
// base, with the dictionary the report will use (the record's when its
// document held one, else the text base's WORDS.TXT, which the record does
// not take). Throws InputError. With ReportOptions::textbase the folder was
// checked at its load, and only a record's own dictionary is checked against
// its bytes, in memory.
class Report {
 public:
  Report(RecordDocument& document, ReportOptions options);
  // The same with the inputs read and checked before (a report's, on
  // `document`; std::logic_error else): the options' textbase_dir, textbase
  // and today are not read.
  Report(RecordDocument& document, RunInputs inputs, ReportOptions options);
  ~Report();
  // The date the run counts ages to, MM-DD-YYYY.
  const std::string& today() const;
  // The text base's files the check read, as they were read: WORDS.TXT
  // (unless the record has its own dictionary) and each base's .INX and
  // .NTX, by their paths in the folder; with ReportOptions::textbase, the
  // same of its files as read at its load.
  const std::vector<FileRead>& files_read() const;
  // What the report was checked with.
  const RunInputs& inputs() const;
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // Takes the console, opens the printer (one is required for the output
  // device "P"; InputError for each), runs the report, gives the console
  // back and, when the report ended well, ends the printer's pages.
  // The record then holds what the report hands back (`returned` 1,
  // `abandoned`, `caller_state`). Throws KeyScriptExhausted or Interrupted
  // when the run was cut short (the record should not be handed back then),
  // RunError when the printer or the screen log cannot be written. Once only.
  void run();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// What a report needs of the record itself, checked first of all: its
// output device ("S", "P" or "F"), and for the printer its page length and
// top margin. Throws
// InputError naming the record's label and the member, such as
// "record.json: page_length: \"9999999999\" is more than 1000 lines". The
// Report constructor checks it too.
void check_report_record(const RecordDocument& document);

// Report(document, options).run().
//
// Reports may run on many threads at once, each with its own document,
// options, console and printer (a key script, a screen log, the caller's own
// window, a RawPrinter, a PDF file or a web page): runs share no mutable state
// but the signal handlers of EndSignals::kAlways, which are one per process
// and end every run that asked for them. The terminal is the exception: there
// is one per process, so only one run at a time may leave
// ReportOptions::console empty or use a TerminalConsole.
void run_report(RecordDocument& document, const ReportOptions& options);

}  // namespace affinity
