// Stand-in; the console layer replaces it.
#include "output/console.h"

namespace output {

// Columns count from 1. The text has one byte for each of the kColumns cells, blanks at the end
// included, and the characters are not converted to another encoding.
std::string ScreenModel::row_text(int row) const {
  std::string text;
  for (int c = 1; c <= kColumns; ++c) text += static_cast<char>(at(row, c).ch);
  return text;
}

// Holds the backend by reference, so the backend has to outlive the console.
Console::Console(ConsoleBackend& backend, ScreenLog* log) : backend_(backend), log_(log) {}
void Console::console_init() {}
void Console::console_restore() {}
void Console::write_string_at(std::string_view, int, int, int) {}
void Console::fill_cells(int, int, int, int, int) {}
void Console::set_cursor(int, int) {}
void Console::hide_cursor() {}
// Hands the model to the backend along with the wait, which poll_key does not.
int Console::read_key() { return backend_.wait_key(model_); }
std::optional<int> Console::poll_key() { return backend_.poll_key(); }
void Console::discard_typeahead() { backend_.discard_typeahead(); }
void Console::bell() { backend_.bell(); }
void Console::clear_row_tail(int, int) {}
void Console::clear_text_area(int, int) {}
void Console::clear_to_bottom(int, int) {}
void Console::present() { backend_.present(model_); }
void Console::final_snapshot() {}

}  // namespace output
