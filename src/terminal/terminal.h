#pragma once

#include <cstdint>
#include <optional>

// The real terminal (TerminalConsole, affinity/terminal_console.h): mirrors
// the 25x80 model onto it through curses and reads its keys. The only place
// that knows about curses. Here: what it decides that tests look at.
namespace affinity::terminal {

// A key as curses decodes it, onto the code read_key gives: `function_key`
// for curses key codes (KEY_NPAGE ...), else `value` is the character typed
// (Unicode). `ctrl_end` is the curses code the terminal has for Ctrl+End, or
// -1. Nothing for a key without a translation.
std::optional<int> translate_terminal_key(bool function_key, std::uint32_t value, int ctrl_end = -1);

// The character shown for a CP437 byte on a terminal without Unicode: the
// byte itself for printable ASCII, + - | = for line drawing, # for blocks,
// else ?.
char ascii_stand_in(unsigned char byte);

}  // namespace affinity::terminal
