#pragma once

#include "console/console.h"

namespace affinity::console {

// The frame's pieces, code page 437: the double line round the screen and the
// divider that crosses it above the prompt row.
namespace frame_glyph {
inline constexpr char kTopLeft = static_cast<char>(201);
inline constexpr char kTopRight = static_cast<char>(187);
inline constexpr char kBottomLeft = static_cast<char>(200);
inline constexpr char kBottomRight = static_cast<char>(188);
inline constexpr char kLine = static_cast<char>(205);  // the top and bottom rows
inline constexpr char kSide = static_cast<char>(186);  // columns 1 and 80
inline constexpr char kDividerLeft = static_cast<char>(199);
inline constexpr char kDividerLine = static_cast<char>(196);
inline constexpr char kDividerRight = static_cast<char>(182);
}  // namespace frame_glyph

// The frame the calling program leaves on the screen: a double line round the
// screen in the frame colour (row 1: top-left corner, 78 lines, top-right
// corner; rows 2 to 24: the sides in columns 1 and 80; row 25: the bottom
// corners and 78 lines), the inside blank in the text colour. Drawn before
// console_init, which then zeroes the attribute shadow.
void draw_frame(Console& console, int frame_colour, int text_colour);

}  // namespace affinity::console
