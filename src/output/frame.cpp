/*
 * Draws a double-line box on the outermost cells of the 25x80 screen and blanks everything inside
 * it.
 */
#include "output/frame.h"

#include <string>

namespace output {

void draw_frame(Console& console, int frame_colour, int text_colour) {
  // 80 - 2 = 78, so a line and its two corners fill one row without wrapping.
  const std::string line(kColumns - 2, '\xCD');
  const std::string inside(kColumns - 2, ' ');
  console.write_string_at("\xC9" + line + "\xBB", 1, 1, frame_colour);
  for (int row = 2; row < kRows; ++row) {
    console.write_string_at("\xBA", row, 1, frame_colour);
    console.write_string_at(inside, row, 2, text_colour);
    console.write_string_at("\xBA", row, kColumns, frame_colour);
  }
  console.write_string_at("\xC8" + line + "\xBC", kRows, 1, frame_colour);
}

}  // namespace output
