#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The console layer: a 25x80 model of the PC text screen that the module
// writes to, mirrored onto a terminal or kept in memory (headless). The model
// is the truth that the tests and the screen log read.
namespace output {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kCells = kRows * kColumns;
constexpr int kHiddenCursorRow = 26;

// Key codes that read_key gives for keys without a character code.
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

// What the console layer needs from a terminal or from the headless stand-in.
class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // Shows the model (a terminal repaints what changed).
  virtual void present(const ScreenModel& model) = 0;
  // Blocks until a key with a code arrives (Part of read_key: keys without a
  // translation are skipped here) and gives the code. May throw: a spent key
  // script, a signal that ends the run.
  virtual int wait_key(const ScreenModel& model) = 0;
  // One pending key without waiting: its own character code (Enter 13, Esc
  // 27, a printable character), or nothing. A key without a character code
  // (PgUp, End, F5) is taken and gives nothing: only read_key's table turns
  // it into a code.
  virtual std::optional<int> poll_key() = 0;
  virtual void discard_typeahead() = 0;
  virtual void bell() = 0;
};

// Appends screen snapshots to a file (see the screen log format).
class ScreenLog;

class Console {
 public:
  explicit Console(ConsoleBackend& backend, ScreenLog* log = nullptr);

  // Starts the console: saves the keyboard toggle state, sets Caps Lock in the
  // kept state, zeroes attribute_shadow.
  void console_init();
  // Puts the saved keyboard toggle state back.
  void console_restore();

  // Writes text from (row, column), wrapping into the next row; the attribute
  // decision is taken from the first cell only.
  void write_string_at(std::string_view text, int row, int column, int attribute);
  // Blanks cells from the start cell up to, not including, the end cell (rows
  // and columns from 0); attributes are compared cell by cell.
  void fill_cells(int start_row, int start_column, int end_row, int end_column, int attribute);
  void set_cursor(int row, int column);
  void hide_cursor();

  // Waits for a key (a snapshot goes to the screen log first) and gives its
  // code, 1 to 255. This and poll_key throw Interrupted when an end signal
  // has been noted (end_signals.h).
  int read_key();
  // Shows the model, then gives one pending key or nothing.
  std::optional<int> poll_key();
  void discard_typeahead();
  void bell();

  // The clearing operations, in the clear colour.
  void clear_row_tail(int row, int column);
  void clear_text_area(int row, int column);
  void clear_to_bottom(int row, int column);
  void set_clear_colour(int attribute) { clear_colour_ = static_cast<unsigned char>(attribute); }

  // Shows the model on the backend now (the driver calls it at the end too).
  void present();
  // The last snapshot, "=== final ===", when the run ends however it ends.
  // Only the first call writes it.
  void final_snapshot();

  ScreenModel& model() { return model_; }
  const ScreenModel& model() const { return model_; }
  const std::array<unsigned char, kCells>& attribute_shadow() const { return attribute_shadow_; }
  bool caps_lock_on() const { return (toggle_state_ & 0x40) != 0; }
  unsigned char saved_toggle_state() const { return saved_toggle_state_; }
  // The keyboard toggle flags as they stand (Caps Lock is 0x40). A terminal
  // has no such flags to read, so the state is kept here; a backend that can
  // read them sets it before console_init.
  unsigned char toggle_state() const { return toggle_state_; }
  void set_toggle_state(unsigned char flags) { toggle_state_ = flags; }

 private:
  ConsoleBackend& backend_;
  ScreenLog* log_;
  ScreenModel model_;
  std::array<unsigned char, kCells> attribute_shadow_{};
  unsigned char clear_colour_ = 0x07;
  unsigned char toggle_state_ = 0;
  unsigned char saved_toggle_state_ = 0;
};

}  // namespace output
