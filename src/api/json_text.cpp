/*
 * Writes a JSON value either on one line or indented by two spaces a level. In the indented form a
 * non-empty array without nested containers stays on one line, while the recursion gives each
 * member of other non-empty containers a line of its own.
 */
#include "api/json_text.h"

#include <cstddef>

namespace affinity {
namespace {

bool all_scalars(const nlohmann::ordered_json& array) {
  for (const auto& element : array)
    if (element.is_structured()) return false;
  return true;
}

// `indent` is that of the line the value starts on, already padded by the caller; only members and
// the closing bracket are padded here.
void write_readable(const nlohmann::ordered_json& value, int indent, std::string& out) {
  const auto scalar = [](const nlohmann::ordered_json& v) {
    // Invalid UTF-8 becomes U+FFFD instead of making dump throw.
    return v.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  };
  const std::string pad(static_cast<std::size_t>(indent + 2), ' ');
  if (value.is_array() && !value.empty() && all_scalars(value)) {
    out += '[';
    for (std::size_t i = 0; i < value.size(); ++i) out += (i ? ", " : "") + scalar(value[i]);
    out += ']';
  } else if (value.is_structured() && !value.empty()) {
    out += value.is_object() ? "{\n" : "[\n";
    std::size_t i = 0;
    for (auto it = value.begin(); it != value.end(); ++it, ++i) {
      out += pad;
      if (value.is_object()) out += scalar(it.key()) + ": ";
      write_readable(*it, indent + 2, out);
      out += i + 1 < value.size() ? ",\n" : "\n";
    }
    out += std::string(static_cast<std::size_t>(indent), ' ') + (value.is_object() ? "}" : "]");
  } else {
    // Empty containers end up here too, as [] or {}.
    out += scalar(value);
  }
}

}  // namespace

std::string json_text(const nlohmann::ordered_json& value, JsonLayout layout) {
  if (layout == JsonLayout::kOneLine) return value.dump();
  std::string out;
  write_readable(value, 0, out);
  return out;
}

}  // namespace affinity
