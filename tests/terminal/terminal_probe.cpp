// Drives the terminal console for tests/terminal/console_backend.sh: draws the
// frame, writes a line at row 10, column 30, then writes the code of every key
// it reads to CODES_FILE, one a line, until it reads End (6).
// Usage: terminal_probe CODES_FILE PID_FILE
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>

#include "affinity/errors.h"
#include "affinity/terminal_console.h"
#include "console/console.h"
#include "console/end_signals.h"
#include "console/frame.h"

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
  return 0;
}
