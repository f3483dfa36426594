#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Texts are CP437 byte strings inside the module. These are the only
// conversions to and from Unicode, used at the module's edges: the record
// file, the terminal and the screen log.
namespace affinity::base {

// The code point of a CP437 byte, with 0 to 127 as themselves (control codes
// stay control codes). Used for text that must round-trip, such as the record.
char32_t cp437_to_unicode(unsigned char byte);

// The code point a screen cell shows for a CP437 byte: the graphic forms for
// 1 to 31 and 127 (U+263A ... U+2302), a blank for 0, else as cp437_to_unicode.
char32_t cp437_glyph(unsigned char byte);

// The CP437 byte for a code point, or nothing when the code page lacks it.
// The graphic forms of 1 to 31 and 127 are accepted as those bytes.
std::optional<unsigned char> unicode_to_cp437(char32_t code_point);

// CP437 bytes to UTF-8, by cp437_to_unicode or (glyphs) by cp437_glyph.
std::string cp437_to_utf8(std::string_view bytes);
std::string cp437_glyphs_to_utf8(std::string_view bytes);

// UTF-8 to CP437 bytes. Gives nothing when the text is not valid UTF-8 or holds
// a character CP437 lacks; then *bad_index (if given) is the 0-based index of
// that character.
std::optional<std::string> utf8_to_cp437(std::string_view utf8, std::size_t* bad_index = nullptr);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t code_point);

// Decodes one UTF-8 sequence at text[pos]; advances pos. Gives nothing for an
// invalid or truncated sequence (pos then moves past one byte).
std::optional<char32_t> next_utf8(std::string_view text, std::size_t& pos);

}  // namespace affinity::base
