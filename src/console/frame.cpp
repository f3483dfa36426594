#include "console/frame.h"

namespace affinity::console {

// The cells are set directly, not through write_string_at: its attribute
// shadow would skip a colour equal to what the shadow holds (0 on a fresh
// console), and the calling program's frame is whatever colour it chose.
void draw_frame(Console& console, int frame_colour, int text_colour) {
  ScreenModel& model = console.model();
  const auto frame = static_cast<unsigned char>(frame_colour & 0xFF);
  const auto text = static_cast<unsigned char>(text_colour & 0xFF);
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const bool top = row == 1;
      const bool bottom = row == kRows;
      const bool side = column == 1 || column == kColumns;
      unsigned char ch = ' ';
      if (top || bottom) {
        ch = 0xCD;
        if (column == 1) ch = top ? 0xC9 : 0xC8;
        if (column == kColumns) ch = top ? 0xBB : 0xBC;
      } else if (side) {
        ch = 0xBA;
      }
      model.at(row, column) = Cell{ch, top || bottom || side ? frame : text};
    }
  }
}

}  // namespace affinity::console
