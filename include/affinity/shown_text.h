#pragma once

#include <string>
#include <string_view>

// Text from outside the program (a record's members, file names, a base's
// keys) as the program may show it on a terminal.
namespace affinity {

// `utf8` with every control character written out, so that no message can
// move the cursor, clear the screen, retitle the window, or be cut or split
// by what it quotes: the C0 codes (tab and line feed too), DEL and the C1
// codes U+0080 to U+009F as \u and four hex digits, as a JSON string writes
// them ("\u001b" for ESC, "\u0000" for NUL); a byte that is no part of UTF-8
// as \x and two hex digits. With `keep_line_ends` a line feed stays itself.
std::string shown_text(std::string_view utf8, bool keep_line_ends = false);

}  // namespace affinity
