#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// JSON text read into a document that keeps its members' order.
namespace affinity::record {

// Objects and arrays open at once that a document may have; the record needs 5.
constexpr std::size_t kMaxJsonDepth = 256;

// Parses JSON text. A key that repeats keeps its first place and takes its last
// value. Throws InputError naming `file_label` and the place, such as
// "record.json: line 3, column 7: syntax error while parsing object - ...", or
// "record.json: number_table: nested more than 256 levels deep".
nlohmann::ordered_json parse_json_document(std::string_view json_text, const std::string& file_label);

// Whether the numbers in a top-level member keep the text the file gave them.
using KeepsNumberText = bool (*)(std::string_view member);

// The same, but a number inside a top-level member for which `keeps_text`
// holds, and whose text the writer would not give back as it stands (1E2,
// -0, 123456789012345678901234567890), is held as a binary value of that
// text; `kept` counts them. dump_json_document writes them back as written.
nlohmann::ordered_json parse_json_document(std::string_view json_text, const std::string& file_label,
                                           KeepsNumberText keeps_text, std::size_t& kept);

// document.dump(indent) with every number held as its text written as that text.
std::string dump_json_document(const nlohmann::ordered_json& document, int indent, std::size_t kept);

}  // namespace affinity::record
