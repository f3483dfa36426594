#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "affinity/console.h"

// The console backends the module provides (console.h says what a backend
// does): the real terminal, a headless run on a key script, and a screen log
// around any backend, the calling program's own too.
namespace affinity {

// The real terminal: standard input and output, or /dev/tty when either is
// redirected. Taken over by take() (InputError when there is no terminal,
// TERM is not set or names no known terminal) and given back as it was by
// give_back() or the destructor, on every way out. One at a time. While it is
// taken, SIGINT, SIGTERM and SIGHUP end the run (Interrupted). A terminal
// smaller than 80x25 shows what to do until it is made larger; q there ends
// the run (RunError).
class TerminalConsole : public ConsoleBackend {
 public:
  // `text_colour` is the record's: without colours, cells in another colour
  // are shown bold or reversed so that highlighted lines still stand out.
  explicit TerminalConsole(int text_colour = 0x07);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void take() override;
  void give_back(const ScreenModel& final_screen) override;
  void present(const ScreenModel& model) override;
  int wait_key(const ScreenModel& model) override;
  std::optional<int> poll_key() override;
  void discard_typeahead() override;
  void bell() override;

 private:
  struct Taken;
  int text_colour_;
  std::unique_ptr<Taken> taken_;
};

// A headless run: no terminal is touched, the screen is the model in memory
// and the keys come from a key script: tokens separated by blanks or commas
// (PGUP PGDN END HOME UP DOWN LEFT RIGHT INS DEL CTRL-END ENTER ESC F1 to
// F10, ALT-<letter or digit>, F11, F12, or one printable character), each
// optionally followed by @N: seen by the N-th stop-key poll while printing.
// A key wait with no token left throws KeyScriptExhausted.
class KeyScriptConsole : public ConsoleBackend {
 public:
  explicit KeyScriptConsole(std::string script);
  ~KeyScriptConsole() override;
  KeyScriptConsole(const KeyScriptConsole&) = delete;
  KeyScriptConsole& operator=(const KeyScriptConsole&) = delete;

  // Reads the script: InputError "--keys: token 3 \"PGDOWN\": unknown key".
  void take() override;
  void present(const ScreenModel&) override {}
  int wait_key(const ScreenModel& model) override;
  std::optional<int> poll_key() override;
  void discard_typeahead() override {}
  void bell() override {}

 private:
  struct Keys;
  std::string script_;
  std::unique_ptr<Keys> keys_;
};

// Another backend whose screen is appended to a file each time the run waits
// for a key, and once at the end ("=== final ==="), as docs/record.md's screen
// log: 25 rows of 80 characters in UTF-8, with `with_attributes` 25 more lines
// of each cell's attribute in hex.
class ScreenLogConsole : public ConsoleBackend {
 public:
  // `inner` must outlive the run.
  ScreenLogConsole(ConsoleBackend& inner, std::filesystem::path path, bool with_attributes = false);
  ~ScreenLogConsole() override;
  ScreenLogConsole(const ScreenLogConsole&) = delete;
  ScreenLogConsole& operator=(const ScreenLogConsole&) = delete;

  // Opens the file for appending (a FIFO waits for its reader; InputError
  // naming the path when it cannot be opened), then takes `inner`.
  void take() override;
  // Appends the last snapshot (RunError "PATH: cannot write the screen log:
  // reason"), then gives `inner` back.
  void give_back(const ScreenModel& final_screen) override;
  void present(const ScreenModel& model) override { inner_.present(model); }
  int wait_key(const ScreenModel& model) override;
  std::optional<int> poll_key() override { return inner_.poll_key(); }
  void discard_typeahead() override { inner_.discard_typeahead(); }
  void bell() override { inner_.bell(); }

 private:
  struct Log;
  ConsoleBackend& inner_;
  std::filesystem::path path_;
  bool with_attributes_;
  std::unique_ptr<Log> log_;
};

}  // namespace affinity
