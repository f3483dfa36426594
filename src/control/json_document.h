#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// JSON text read into a document that keeps its members' order.
namespace control {

// Objects and arrays open at once that a document may have; the record needs 5.
constexpr std::size_t kMaxJsonDepth = 256;

// Parses JSON text. A key that repeats keeps its first place and takes its last
// value. Throws InputError naming `file_label` and the place, such as
// "record.json: line 3, column 7: syntax error while parsing object - ...", or
// "record.json: number_table: nested more than 256 levels deep".
nlohmann::ordered_json parse_json_document(std::string_view json_text, const std::string& file_label);

}  // namespace control
