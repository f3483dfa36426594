#pragma once

#include "console/console.h"

namespace affinity::console {

// The frame the calling program leaves on the screen: a double line round the
// screen in the frame colour (row 1: 201, 78 x 205, 187; rows 2 to 24: 186 in
// columns 1 and 80; row 25: 200, 78 x 205, 188), the inside blank in the text
// colour. Drawn before console_init, which then zeroes the attribute shadow.
void draw_frame(Console& console, int frame_colour, int text_colour);

}  // namespace affinity::console
