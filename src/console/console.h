#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "affinity/console.h"

// The console layer: a 25x80 model of the PC text screen that the module
// writes to, shown by the run's backend (console.h). The model is the truth
// that the tests and the screen log read.
namespace affinity::console {

class Console {
 public:
  explicit Console(ConsoleBackend& backend);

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

  // Waits for a key and gives its code, 1 to 255. This and poll_key throw Interrupted when an end signal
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
  ScreenModel model_;
  std::array<unsigned char, kCells> attribute_shadow_{};
  unsigned char clear_colour_ = 0x07;
  unsigned char toggle_state_ = 0;
  unsigned char saved_toggle_state_ = 0;
};

}  // namespace affinity::console
