#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// JSON text: checked, its top-level members found where they stand, and
// its values stepped over and decoded in place.
namespace affinity::record {

// Objects and arrays open at once that a document may have; the record needs 5.
constexpr std::size_t kMaxJsonDepth = 256;

// Bytes [begin, end) of a text.
struct TextSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// One member of the top-level object as the text writes it: its key (with
// the quotes) and its value.
struct MemberText {
  TextSpan key;
  TextSpan value;
};

// The top-level object of a JSON text.
struct ObjectText {
  TextSpan object;                  // from its '{' to past its '}'
  std::vector<MemberText> members;  // in the order written, a repeated key each time
};

// Checks JSON text and finds the members of its top-level object. Throws
// InputError naming `file_label` and the place, such as
// "record.json: line 3, column 7: syntax error while parsing object - ...",
// "record.json: number_table: nested more than 256 levels deep", or
// "record.json: expected an object at the top level".
ObjectText read_json_object(std::string_view json_text, const std::string& file_label);

// The name a key stands for (`key` with its quotes, as read_json_object
// found it), its escapes decoded.
std::string key_name(std::string_view key);

// On checked JSON text: the whitespace at `pos` stepped over.
std::size_t skip_space(std::string_view text, std::size_t pos);
// On checked JSON text: the end of the value that starts at `pos`.
std::size_t skip_value(std::string_view text, std::size_t pos);
// On checked JSON text, inside a string at `pos` (not at its closing quote):
// the next character, an escape decoded; advances pos past it.
char32_t next_string_character(std::string_view text, std::size_t& pos);

// Appends a string value as the JSON writer writes one: the UTF-8 `text`
// in quotes, with '"', '\\' and the control characters escaped.
void append_json_string(std::string& out, std::string_view text);
// Appends one character of a string value so: escaped, or as UTF-8.
void append_json_character(std::string& out, char32_t code_point);

}  // namespace affinity::record
