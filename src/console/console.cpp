/*
 * Keeps a text screen in memory and hands it to a backend when it is to be seen. Writes change the
 * model and, beside it, a shadow of the attributes last written, which decides whether a cell's
 * colour is stored again. The clearing calls all come down to one fill, and both ways of reading a
 * key check for a noted end signal first.
 */
#include "console/console.h"

#include "console/end_signals.h"

namespace affinity {

std::string ScreenModel::row_text(int row) const {
  std::string text;
  text.reserve(kColumns);
  for (int c = 1; c <= kColumns; ++c) text += static_cast<char>(at(row, c).ch);
  return text;
}

}  // namespace affinity

namespace affinity::console {
namespace {

constexpr unsigned char kCapsLock = 0x40;

unsigned char low_byte(int value) { return static_cast<unsigned char>(value & 0xFF); }

}  // namespace

Console::Console(ConsoleBackend& backend) : backend_(backend) {}

// Saves before setting Caps Lock, so a second call without a restore between them would save the
// state with Caps Lock already on. The model's cells keep their colours although the shadow is
// zeroed, so writing attribute 0 next leaves those colours standing.
void Console::console_init() {
  saved_toggle_state_ = toggle_state_;
  toggle_state_ = static_cast<unsigned char>(toggle_state_ | kCapsLock);
  attribute_shadow_.fill(0);
}

void Console::console_restore() { toggle_state_ = saved_toggle_state_; }

// Cells that would lie outside the screen (before the first or past the last)
// are not written; the module keeps its writes inside the screen.
void Console::write_string_at(std::string_view text, int row, int column, int attribute) {
  if (text.empty()) return;
  const unsigned char attr = low_byte(attribute);
  const long first = static_cast<long>(row - 1) * kColumns + (column - 1);
  // The attribute decision is taken once, from the first cell only.
  const bool write_attributes = first < 0 || first >= kCells || attribute_shadow_[first] != attr;
  // Text that starts before the first cell loses only its leading characters, hence continue there
  // but break past the end.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const long index = first + static_cast<long>(i);
    if (index < 0) continue;
    if (index >= kCells) break;
    Cell& cell = model_.cells[index];
    cell.ch = static_cast<unsigned char>(text[i]);
    if (write_attributes) {
      cell.attr = attr;
      attribute_shadow_[index] = attr;
    }
  }
}

void Console::fill_cells(int start_row, int start_column, int end_row, int end_column, int attribute) {
  const unsigned char attr = low_byte(attribute);
  // Positions here count from 0, unlike write_string_at's.
  long start = static_cast<long>(start_row) * kColumns + start_column;
  long end = static_cast<long>(end_row) * kColumns + end_column;
  if (start < 0) start = 0;
  if (end > kCells) end = kCells;
  for (long index = start; index < end; ++index) {
    Cell& cell = model_.cells[index];
    cell.ch = ' ';
    if (attribute_shadow_[index] != attr) {
      cell.attr = attr;
      attribute_shadow_[index] = attr;
    }
  }
}

void Console::set_cursor(int row, int column) {
  model_.cursor_row = row;
  model_.cursor_column = column;
}

void Console::hide_cursor() { set_cursor(kHiddenCursorRow, 1); }

int Console::read_key() {
  stop_on_end_signal();
  return backend_.wait_key(model_) & 0xFF;
}

std::optional<int> Console::poll_key() {
  // Checked first, so a noted signal throws before anything is shown or a key is taken.
  stop_on_end_signal();
  backend_.present(model_);
  std::optional<int> key = backend_.poll_key();
  if (key) *key &= 0xFF;
  return key;
}

void Console::discard_typeahead() { backend_.discard_typeahead(); }
void Console::bell() { backend_.bell(); }

void Console::clear_row_tail(int row, int column) {
  // The end is exclusive, so column 80 stays: clear_row_tail(24, 2) blanks columns 2 to 79 and
  // spares both frame sides.
  fill_cells(row - 1, column - 1, row - 1, kColumns - 1, clear_colour_);
}

// Text rows end at 22; the divider row 23 is left alone.
void Console::clear_text_area(int row, int column) {
  clear_row_tail(row, column);
  for (int r = row + 1; r <= 22; ++r) clear_row_tail(r, 2);
  clear_row_tail(24, 2);
}

void Console::clear_to_bottom(int row, int column) {
  clear_row_tail(row, column);
  // Unlike clear_text_area, this blanks the divider row 23 too.
  for (int r = row + 1; r <= 24; ++r) clear_row_tail(r, 2);
}

void Console::present() { backend_.present(model_); }

}  // namespace affinity::console
