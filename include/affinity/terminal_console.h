#pragma once

#include <memory>
#include <optional>

#include "affinity/console.h"

namespace affinity {

// The real terminal: standard input and output, or /dev/tty when either is
// redirected. Taken over by acquire() (InputError when there is no terminal
// at all, "no terminal for an interactive run (use --keys for a headless
// run)", when TERM is not set, or names no known terminal or one that cannot
// place the cursor) and given back as it was by give_back() or the
// destructor, on every way out. One at a time. While it is acquired, SIGINT,
// SIGTERM, SIGHUP and the other end signals (EndSignals, report.h) end the
// run at the next key wait (Interrupted). A
// terminal smaller than 80x25 shows what to do until it is made larger; q
// there ends the run (RunError), as a terminal that went away does.
class TerminalConsole : public ConsoleBackend {
 public:
  // `text_colour` is the record's: without colours, cells in another colour
  // are shown bold or reversed so that highlighted lines still stand out.
  explicit TerminalConsole(int text_colour = 0x07);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void acquire() override;
  void give_back(const ScreenModel& final_screen) override;
  // Shows the model at the top left.
  void present(const ScreenModel& model) override;
  int wait_key(const ScreenModel& model) override;
  std::optional<int> poll_key() override;
  void discard_typeahead() override;
  void bell() override;

 private:
  struct Curses;
  // Gives the terminal back as it was, when it is acquired.
  void release();

  int text_colour_;
  std::unique_ptr<Curses> curses_;
};

}  // namespace affinity
