#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "console/console.h"
#include "console/end_signals.h"

// The terminal backend: mirrors the 25x80 model onto a real terminal through
// curses and reads its keys. The only place that knows about curses.
namespace affinity::terminal {

struct TerminalOptions {
  // The record's text colour: without colours, cells in another colour are
  // shown bold or reversed so that highlighted lines still stand out.
  int text_colour = 0x07;
};

// The terminal session. Constructing it takes over the terminal (standard
// input and output); destroying it gives the terminal back as it was, on every
// way out. One at a time. While it is there, SIGINT, SIGTERM and SIGHUP are
// noted (see end_signals.h) and end the run at the next key wait.
class TerminalBackend : public ConsoleBackend {
 public:
  // Uses standard input and output, or /dev/tty when either is redirected.
  // Throws InputError when there is no terminal at all ("no terminal
  // for an interactive run (use --keys for a headless run)"), when TERM is not set ("TERM is not set") or names no known
  // terminal ("unknown terminal type \"xyz\"").
  explicit TerminalBackend(const TerminalOptions& options = {});
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  // Shows the model at the top left; a terminal smaller than 80x25 shows a
  // message saying so instead, until it is made large enough; q there leaves
  // (wait_key and poll_key throw RunError).
  void present(const ScreenModel& model) override;
  // Throws Interrupted when a signal arrived while waiting (or before), and
  // RunError when the terminal went away.
  int wait_key(const ScreenModel& model) override;
  std::optional<int> poll_key() override;
  void discard_typeahead() override;
  void bell() override;

 private:
  struct Curses;
  std::unique_ptr<Curses> curses_;
};

// A key as curses decodes it, onto the code read_key gives: `function_key`
// for curses key codes (KEY_NPAGE ...), else `value` is the character typed
// (Unicode). `ctrl_end` is the curses code the terminal has for Ctrl+End, or
// -1. Nothing for a key without a translation.
std::optional<int> translate_terminal_key(bool function_key, std::uint32_t value, int ctrl_end = -1);

// The character shown for a CP437 byte on a terminal without Unicode: the
// byte itself for printable ASCII, + - | = for line drawing, # for blocks,
// else ?.
char ascii_stand_in(unsigned char byte);

}  // namespace affinity::terminal
