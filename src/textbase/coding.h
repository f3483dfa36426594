#pragma once

// The coding of the text base's passage bytes, shared by the decoder, the
// check and the builder. A line is a run of codes ended by kEndOfLine:
//   0         end of line
//   1         the next word with its first letter a capital
//   2         the next word in capitals
//   3 to 7    no meaning
//   8 to 31   a piece: the dictionary entry of the same number
//   32 to 127 the character itself
//   128 to 191  a word: entry 32 + (code - 128)
//   192 to 255  a word in two bytes: entry 96 + (second % 64) * 64 + code % 64
namespace affinity::textbase {

constexpr unsigned char kEndOfLine = 0;
constexpr unsigned char kCapitalise = 1;
constexpr unsigned char kCapitals = 2;
constexpr unsigned char kFirstPiece = 8;
constexpr unsigned char kFirstCharacter = 32;
constexpr unsigned char kFirstOneByteWord = 128;
constexpr unsigned char kFirstTwoByteWord = 192;

// The dictionary entries the codes reach: pieces from 8, words from 32, words
// in two bytes from 96.
constexpr int kFirstPieceEntry = kFirstPiece;
constexpr int kFirstWordEntry = 32;
constexpr int kFirstTwoByteEntry = kFirstWordEntry + (kFirstTwoByteWord - kFirstOneByteWord);

// The entry of a one-byte code: a piece (8 to 31) or a word (128 to 191).
constexpr int one_byte_entry(unsigned char code) {
  return code < kFirstCharacter ? code : kFirstWordEntry + (code - kFirstOneByteWord);
}

// The entry of a two-byte word code: `first` from 192, then `second`.
constexpr int two_byte_entry(unsigned char first, unsigned char second) {
  return kFirstTwoByteEntry + (second % 64) * 64 + first % 64;
}

// The two bytes that code the word entry `entry` (96 or more).
constexpr unsigned char two_byte_first(int entry) {
  return static_cast<unsigned char>(kFirstTwoByteWord + (entry - kFirstTwoByteEntry) % 64);
}
constexpr unsigned char two_byte_second(int entry) {
  return static_cast<unsigned char>(64 + (entry - kFirstTwoByteEntry) / 64);
}

static_assert(two_byte_entry(two_byte_first(kFirstTwoByteEntry), two_byte_second(kFirstTwoByteEntry)) ==
              kFirstTwoByteEntry);
static_assert(two_byte_entry(two_byte_first(2137), two_byte_second(2137)) == 2137);

}  // namespace affinity::textbase
