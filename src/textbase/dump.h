#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace affinity::textbase {

// Every passage of `dir`/<stem>.INX/.NTX, decoded with `dir`/WORDS.TXT, in
// key order and in the source form (UTF-8), placeholders as stored. Building
// the result again gives the same files. Throws InputError when a
// file is missing or unreadable, or a key cannot be written as a header.
std::string dump_base(const std::filesystem::path& dir, std::string_view stem);

}  // namespace affinity::textbase
