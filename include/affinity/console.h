#pragma once

#include <array>
#include <optional>
#include <string>

// The screen the report writes to, a model of the PC text screen of 25 rows of
// 80 cells, and what a console backend must do to show it and to give keys.
// A calling program can run the report on its own backend (see report.h).
namespace affinity {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kCells = kRows * kColumns;
constexpr int kHiddenCursorRow = 26;  // cursor_row of a hidden cursor

// Key codes for keys without a character code. A backend gives a key with a
// character code (1 to 255, CP437) as that code; PgDn and Enter share 13, PgUp
// and Esc share 27.
namespace key {
constexpr int kHome = 1;
constexpr int kRight = 4;
constexpr int kIns = 5;
constexpr int kEnd = 6;
constexpr int kEnter = 13;
constexpr int kPgDn = 13;
constexpr int kCtrlEnd = 15;
constexpr int kUp = 18;
constexpr int kLeft = 19;
constexpr int kDown = 24;
constexpr int kDel = 26;
constexpr int kEsc = 27;
constexpr int kPgUp = 27;
constexpr int kF1 = 187;   // F1 to F10 are 187 to 196
}  // namespace key

struct Cell {
  unsigned char ch = ' ';     // CP437
  unsigned char attr = 0x07;  // PC attribute: bits 0-3 fg (3 bright), 4-6 bg, 7 blink
};

struct ScreenModel {
  std::array<Cell, kCells> cells{};
  int cursor_row = 1;     // from 1; kHiddenCursorRow when hidden
  int cursor_column = 1;  // from 1

  Cell& at(int row, int column) { return cells[(row - 1) * kColumns + (column - 1)]; }
  const Cell& at(int row, int column) const { return cells[(row - 1) * kColumns + (column - 1)]; }
  // Row `row` (from 1) as 80 CP437 bytes.
  std::string row_text(int row) const;
};

// What the report needs from a terminal, a window of the calling program or a
// stand-in. The report calls it from the thread that runs the report only.
class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // The run acquires the console: once, when every check has passed and
  // before anything is shown. A backend that shows nothing before the run (the
  // terminal, taken over here) or that reads a file starts here; it may throw
  // InputError, and the run then ends with nothing shown.
  virtual void acquire() { take(); }
  // What acquire() was called before: a backend written for that name still
  // starts, through acquire(). New backends override acquire().
  virtual void take() {}
  // The run gives the console back, once, however it ended (also when it is
  // cut short by an exception), with the screen as it stands; acquire() has
  // been called. On a run that ended well it may throw RunError, which is the
  // run's; on the other ways out what it throws is dropped.
  virtual void give_back(const ScreenModel& final_screen) { (void)final_screen; }
  // Shows the model (a terminal repaints what changed).
  virtual void present(const ScreenModel& model) = 0;
  // Blocks until a key with a code arrives (keys without one are skipped) and
  // gives the code, 1 to 255. May throw to end the run: KeyScriptExhausted,
  // Interrupted, or the caller's own exception, which run_report passes on.
  virtual int wait_key(const ScreenModel& model) = 0;
  // One pending key without waiting: its own character code (Enter 13, Esc
  // 27, a printable character), or nothing. A key without a character code
  // (PgUp, End, F5) is taken and gives nothing. While printing, Esc here
  // opens the stop prompt.
  virtual std::optional<int> poll_key() = 0;
  // Drops keys typed ahead, before a prompt waits.
  virtual void discard_typeahead() = 0;
  virtual void bell() = 0;
};

}  // namespace affinity
