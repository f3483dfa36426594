/*
 * Converts between code page 437 bytes and Unicode, and reads and writes UTF-8. Bytes below 32 and
 * byte 127 have two readings: as control characters, which keep their own code, or as the graphic
 * signs the screen shows for them. The way to Unicode has a function for each reading, while the
 * way back accepts both. Text conversion passes one code point at a time between the table lookups
 * and the UTF-8 functions.
 */
#include "base/cp437.h"

#include <array>
#include <unordered_map>

namespace affinity::base {
namespace {

// Code points of the bytes 128 to 255.
constexpr std::array<char32_t, 128> kUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Graphic forms of the bytes 1 to 31; byte 127 shows as U+2302.
constexpr std::array<char32_t, 32> kControlGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char32_t kDeleteGlyph = 0x2302;

// Built once, at first use, and not deleted, so it can still be used by code that runs while the
// program ends.
const std::unordered_map<char32_t, unsigned char>& reverse_table() {
  static const auto* table = [] {
    auto* t = new std::unordered_map<char32_t, unsigned char>();
    for (int b = 128; b < 256; ++b) t->emplace(kUpperHalf[b - 128], static_cast<unsigned char>(b));
    // Starts at 1 because the sign for byte 0 is a space, which must go back to byte 32.
    for (int b = 1; b < 32; ++b) t->emplace(kControlGlyphs[b], static_cast<unsigned char>(b));
    t->emplace(kDeleteGlyph, 127);
    return t;
  }();
  return *table;
}

}  // namespace

// Control bytes stay control characters: byte 10 gives U+000A here, but U+25D9 in cp437_glyph().
char32_t cp437_to_unicode(unsigned char byte) {
  return byte < 128 ? char32_t{byte} : kUpperHalf[byte - 128];
}

char32_t cp437_glyph(unsigned char byte) {
  if (byte < 32) return kControlGlyphs[byte];
  if (byte == 127) return kDeleteGlyph;
  return cp437_to_unicode(byte);
}

std::optional<unsigned char> unicode_to_cp437(char32_t code_point) {
  // ASCII and control codes map to themselves without the table, so U+000A and U+25D9 both end as
  // byte 10.
  if (code_point < 128) return static_cast<unsigned char>(code_point);
  const auto& table = reverse_table();
  auto it = table.find(code_point);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

// The lead byte carries the top bits and each following byte six more. U+00E9 takes two bytes:
// 0xE9 >> 6 is 3, giving C3, and the low six bits are 0x29, giving A9. The caller must pass a
// valid code point; none is refused here.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Needs pos to be inside the text. On success pos moves past the whole sequence; on failure it
// moves one byte, so a caller that goes on after an error still makes progress.
std::optional<char32_t> next_utf8(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  int length = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    ++pos;
    return std::nullopt;
  }
  // Tested before the loop, which would otherwise read past the end of a sequence cut short.
  if (pos + length > text.size()) {
    ++pos;
    return std::nullopt;
  }
  for (int i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[pos + i]);
    if ((c & 0xC0) != 0x80) {
      ++pos;
      return std::nullopt;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  // Refuses sequences longer than needed, surrogates and values beyond Unicode. C0 80 decodes to
  // 0, below the two-byte minimum of 0x80, so it fails.
  if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return std::nullopt;
  }
  pos += length;
  return cp;
}

std::string cp437_to_utf8(std::string_view bytes) {
  std::string out;
  // A lower bound: bytes from 128 up become two or three bytes each, and the string grows as
  // needed.
  out.reserve(bytes.size());
  for (char c : bytes) append_utf8(out, cp437_to_unicode(static_cast<unsigned char>(c)));
  return out;
}

std::string cp437_glyphs_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) append_utf8(out, cp437_glyph(static_cast<unsigned char>(c)));
  return out;
}

// All or nothing: one bad sequence or one character outside the code page gives no result.
std::optional<std::string> utf8_to_cp437(std::string_view utf8, std::size_t* bad_index) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  std::size_t index = 0;
  while (pos < utf8.size()) {
    auto cp = next_utf8(utf8, pos);
    std::optional<unsigned char> byte;
    if (cp) byte = unicode_to_cp437(*cp);
    if (!byte) {
      // Counts characters, not bytes: when a two-byte character comes before the bad one, the
      // index is 1 and not 2. It is left unset on success.
      if (bad_index) *bad_index = index;
      return std::nullopt;
    }
    out += static_cast<char>(*byte);
    ++index;
  }
  return out;
}

}  // namespace affinity::base
