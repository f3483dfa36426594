// Drives the terminal console for tests/terminal/console_backend.sh: draws the
// frame, writes a line at row 10, column 30, then writes the code of every key
// it reads to CODES_FILE, one a line, until it reads End (6). The process's
// locale stays the one the program set (none: "C") while the terminal shows
// the frame and after it is given back; else the probe ends with status 3.
// Usage: terminal_probe CODES_FILE PID_FILE
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "affinity/errors.h"
#include "affinity/terminal_console.h"
#include "console/console.h"
#include "console/end_signals.h"
#include "console/frame.h"

namespace {

bool process_locale_untouched(const char* when) {
  const char* locale = std::setlocale(LC_ALL, nullptr);
  if (std::strcmp(locale, "C") == 0) return true;
  std::cerr << "terminal_probe: the process's locale is " << locale << " " << when << "\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: terminal_probe CODES_FILE PID_FILE\n";
    return 2;
  }
  std::ofstream(argv[2]) << ::getpid() << "\n";
  try {
    affinity::TerminalConsole backend(0x07);
    backend.acquire();
    affinity::console::Console console(backend);
    console.set_clear_colour(0x07);
    affinity::console::draw_frame(console, 0x1B, 0x07);
    console.console_init();
    console.write_string_at("PROBE LINE", 10, 30, 0x1E);
    console.hide_cursor();
    if (!process_locale_untouched("while the terminal is shown")) return 3;
    std::ofstream codes(argv[1]);
    for (;;) {
      const int code = console.read_key();
      codes << code << std::endl;
      if (code == affinity::key::kEnd) break;
    }
  } catch (const affinity::console::Interrupted& e) {
    return 128 + e.signal_number();
  } catch (const affinity::InputError& e) {
    std::cerr << "terminal_probe: " << e.what() << "\n";
    return 2;
  }
  return process_locale_untouched("after the terminal is given back") ? 0 : 3;
}
