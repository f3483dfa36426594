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
      char ch = ' ';
      if (top || bottom) {
        ch = frame_glyph::kLine;
        if (column == 1) ch = top ? frame_glyph::kTopLeft : frame_glyph::kBottomLeft;
        if (column == kColumns) ch = top ? frame_glyph::kTopRight : frame_glyph::kBottomRight;
      } else if (side) {
        ch = frame_glyph::kSide;
      }
      model.at(row, column) = Cell{static_cast<unsigned char>(ch), top || bottom || side ? frame : text};
    }
  }
}

}  // namespace affinity::console
