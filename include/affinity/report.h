#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "affinity/console.h"
#include "affinity/errors.h"
#include "affinity/printer.h"
#include "affinity/record.h"

// Running the report: the record's output device says where it goes ("S" the
// screen, "P" the printer with the stop prompt on the screen, "F" counted and
// shown nowhere); the options say which console and printer stand for them.
namespace affinity {

// Where the screen is: the real terminal (standard input and output, taken over
// for the run and given back on every way out), a headless run whose keys come
// from a key script, or the caller's own backend.
enum class ConsoleKind { kTerminal, kKeyScript, kBackend };

// A passage the report looked up and did not find.
struct MissingPassage {
  std::string text_base_name;  // such as "2P4A"
  std::string key;             // UTF-8
  bool never_found = false;    // the key is longer than six characters
};

struct ReportOptions {
  // The folder with the seven text bases and WORDS.TXT; empty: default_textbase_dir().
  std::filesystem::path textbase_dir;
  // The date ages are counted to, MM-DD-YYYY; nothing: the system clock's.
  std::optional<std::string> today;
  // How an error message names the date ("--today" on the command line).
  std::string today_name = "today";

  ConsoleKind console = ConsoleKind::kTerminal;
  // kKeyScript: key tokens separated by blanks or commas (PGUP PGDN END HOME UP
  // DOWN LEFT RIGHT INS DEL CTRL-END ENTER ESC F1 to F10, ALT-<letter or
  // digit>, F11, F12, or one printable character), each optionally followed by
  // @N: seen by the N-th stop-key poll while printing.
  std::string key_script;
  // kBackend: the caller's backend, which must outlive the run.
  ConsoleBackend* backend = nullptr;

  // Draws the frame around the report area first, in the record's frame and
  // text colours, and hides the cursor, as the calling program would have
  // left the screen.
  bool draw_frame = true;

  // Appends the screen to this file at each key wait and at the end.
  std::optional<std::filesystem::path> screen_log;
  bool screen_log_attributes = false;  // with each cell's colour attribute

  // For the output device "P", one of: a file or device path (created or
  // truncated; a FIFO waits for its reader), the caller's byte sink, or the
  // caller's own printer, which takes the pages line by line (printer_line_end
  // does not apply to it). The caller's sink or printer must outlive the run.
  std::optional<std::filesystem::path> printer_path;
  PrinterSink* printer_sink = nullptr;
  Printer* printer = nullptr;
  // Or the caller's printer opened by the run itself, where it opens a
  // printer path: once every check has passed and the console is taken, while
  // SIGINT, SIGTERM and SIGHUP already end the run (Interrupted). For a
  // printer that empties a file or may wait (a FIFO's reader). It may throw
  // InputError.
  std::function<Printer&()> open_printer;
  // Called once the report has ended well and the console is given back,
  // before run() returns and while those signals still end the run: for a
  // printer that sends its pages at the end. It may throw RunError.
  std::function<void()> on_printed;
  PrinterLineEnd printer_line_end = PrinterLineEnd::kCrLf;

  // Called for each passage the run looked up and did not find, in the order
  // of the lookups, once the console is given back and before the printer's
  // last bytes are written.
  std::function<void(const MissingPassage&)> on_missing_passage;
};

// One run of the report over a record. Constructing it checks the input
// before anything is shown: the record's output device, page length and top
// margin, the date and the text base, with the dictionary the
// report will use (the record's when its document held one, else the text
// base's WORDS.TXT, which is put into the record). Throws InputError.
class Report {
 public:
  Report(RecordDocument& document, ReportOptions options);
  ~Report();
  // The date the run counts ages to, MM-DD-YYYY.
  const std::string& today() const;
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // Opens the screen log, reads the key script, takes the console, opens the
  // printer (one is required for the output device "P"; InputError for each),
  // runs the report and gives the console back.
  // The record then holds what the report hands back (`returned` 1,
  // `abandoned`, `caller_state`). Throws KeyScriptExhausted or Interrupted
  // when the run was cut short (the record should not be handed back then),
  // RunError when the printer or the screen log cannot be written. Once only.
  void run();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Report(document, options).run().
void run_report(RecordDocument& document, const ReportOptions& options);

// The text base the module comes with: share/affinity/textbase of the folder
// above the running program's (bin/), so that a moved install still finds its
// own; else the sample text base of the build tree the module was built in,
// else the one installed under the configured prefix.
std::filesystem::path default_textbase_dir();

}  // namespace affinity
