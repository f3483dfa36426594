#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The text base format, shared by the reader, the check, the builder and the
// report: the layout of <base>.INX, the coding of <base>.NTX and what a
// passage line is on the screen.
namespace affinity::textbase {

// <base>.INX: 10-byte records, numbered from 1; integers are 16-bit signed,
// low byte first.
//   record 1, the header: bytes 1-8 the dictionary mark (below), 9-10 N, the
//     number of the last record; the file holds N - 1 entries
//   records 2 to N, the entries: bytes 1-6 the key (space padded), 7-8 the
//     passage's first byte record in <base>.NTX, 9-10 its last, the
//     end-of-line byte of its last line
constexpr int kIndexRecordSize = 10;
constexpr std::size_t kMarkOffset = 0;        // header: the mark, "WF" and the fingerprint
constexpr std::string_view kMarkTag = "WF";
constexpr std::size_t kFingerprintOffset = kMarkOffset + kMarkTag.size();
constexpr int kFingerprintBytes = 6;          // 48 bits, low byte first
constexpr std::size_t kCountOffset = 8;       // header: N
constexpr std::size_t kKeyOffset = 0;         // entry: the key
constexpr int kKeyWidth = 6;
constexpr std::size_t kFirstRecordOffset = 6; // entry: first byte record
constexpr std::size_t kLastRecordOffset = 8;  // entry: last byte record
static_assert(kFingerprintOffset + kFingerprintBytes == kCountOffset);
static_assert(kKeyOffset + kKeyWidth == kFirstRecordOffset);
static_assert(kLastRecordOffset + 2 == kIndexRecordSize);

constexpr int kIndexRoom = 215;        // entries the index format provides for
constexpr int kMaxTextBytes = 32767;   // byte records are 16-bit signed
// The most an index file can hold: N, the number of its last record, is
// 16-bit signed too.
constexpr int kMaxIndexBytes = 32767 * kIndexRecordSize;

// The 16-bit signed integer at `at` of `bytes`.
inline int read_le16(std::string_view bytes, std::size_t at) {
  const auto lo = static_cast<unsigned char>(bytes[at]);
  const auto hi = static_cast<unsigned char>(bytes[at + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

// Writes `value` as a 16-bit integer at `at` of `bytes`, which holds it.
inline void write_le16(std::string& bytes, std::size_t at, int value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// <base>.NTX: the passage bytes. A line is a run of codes ended by
// kEndOfLine:
//   0         end of line
//   1         the next word with its first letter a capital
//   2         the next word in capitals
//   3 to 7    no meaning
//   8 to 31   a piece: the dictionary entry of the same number
//   32 to 127 the character itself
//   128 to 191  a word: entry 32 + (code - 128)
//   192 to 255  a word in two bytes: entry 96 + (second % 64) * 64 + code % 64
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

// A passage line on the screen starts at column 7, so 73 characters reach
// column 79, the last inside the frame. A line beginning with kJoinMark is
// put, without its mark, before the next line, and the joined line is cut to
// kScreenLineWidth.
constexpr std::size_t kScreenLineWidth = 73;
constexpr char kJoinMark = 'X';

// Placeholders: "/" and a digit d, standing for name d of the name set in
// use, placeholder_width(d) characters in all ("/1xxxxxx", "/3xx").
constexpr char kPlaceholderMark = '/';
constexpr std::size_t placeholder_width(int digit) { return digit == 3 ? 4 : 8; }
// Filling goes from one placeholder to the next along the line; it stops
// after the one it fills at index kLastFillStart (position 60) or later.
constexpr std::size_t kLastFillStart = 59;

}  // namespace affinity::textbase
