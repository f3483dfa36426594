#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "textbase/decode.h"

namespace affinity::textbase {

constexpr int kDictionaryRoom = 2138;  // entries 0 to 2137
constexpr const char* kDictionaryFileName = "WORDS.TXT";
// WORDS.TXT is read no further than this, as the record is.
constexpr std::size_t kMaxDictionaryBytes = 16 << 20;

// Reads a word dictionary: one entry per line, entry 0 first, CP437 bytes,
// lines ended by LF or CR LF. An entry is the whole line, blanks included.
// Throws InputError naming the file (and line) when it is missing, is
// not a regular file, cannot be read, or holds more than 2138 entries or
// more than kMaxDictionaryBytes.
Dictionary load_dictionary(const std::filesystem::path& path);

// The same from the file's bytes; `name` is used in the error.
Dictionary parse_dictionary(std::string_view bytes, const std::string& name);

// A 48-bit fingerprint of the entries (trailing empty entries left out, so a
// dictionary padded with empty entries has the fingerprint of its words): what
// a base's index header holds of the dictionary it was coded against.
std::uint64_t dictionary_fingerprint(const Dictionary& dictionary);

// The file form of a dictionary: every entry followed by LF.
std::string dictionary_file(const Dictionary& dictionary);

}  // namespace affinity::textbase
