/*
 * Checks the conversions between CP437 bytes, Unicode characters and UTF-8 text in both
 * directions, including input that has no CP437 form.
 */
#include "base/cp437.h"

#include <gtest/gtest.h>

namespace affinity {

namespace {

TEST(Cp437, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    EXPECT_EQ(byte, base::unicode_to_cp437(base::cp437_to_unicode(byte))) << b;
    // Byte 0 has no way back from its glyph: it is shown as a space, which is byte 32.
    if (b != 0) {
      EXPECT_EQ(byte, base::unicode_to_cp437(base::cp437_glyph(byte))) << b;
    }
  }
}

TEST(Cp437, FrameCharactersAndUtf8) {
  EXPECT_EQ(U'\u2554', base::cp437_to_unicode(201));
  EXPECT_EQ(U'\u2551', base::cp437_to_unicode(186));
  EXPECT_EQ(U'\u255F', base::cp437_to_unicode(199));
  EXPECT_EQ(U'\u2562', base::cp437_to_unicode(182));
  EXPECT_EQ("\xC9\xCD\xBB", base::utf8_to_cp437("╔═╗").value());
  EXPECT_EQ("Ça", base::cp437_to_utf8("\x80" "a"));
  EXPECT_EQ(" ☺", base::cp437_glyphs_to_utf8(std::string("\0\x01", 2)));

  // Starts at a value neither call reports, so the 2 and the 1 below must come from the calls;
  // each is the byte offset where the bad character begins.
  std::size_t bad = 99;
  EXPECT_FALSE(base::utf8_to_cp437("ab€", &bad));  // the euro sign is not in CP437
  EXPECT_EQ(2u, bad);
  EXPECT_FALSE(base::utf8_to_cp437("a\xC3", &bad));  // truncated sequence
  EXPECT_EQ(1u, bad);
}

}  // namespace

}  // namespace affinity
