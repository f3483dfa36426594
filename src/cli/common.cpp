/*
 * Shared helpers for commands: they lay out JSON for reading, settle the date a run counts as
 * today, give the text base folder fixed at build time and write standard output. Bad dates are
 * thrown as base::InputError and failed writes as base::RunError.
 */
#include <cstdio>
#include <ctime>
#include <string>

#include "cli/commands.h"
#include "base/errors.h"

namespace cli {
namespace {

bool all_scalars(const nlohmann::ordered_json& array) {
  for (const auto& element : array)
    if (element.is_structured()) return false;
  return true;
}

// Appends value to out, recursing into members. The caller has already written the padding of the
// first line; indent is that line's depth and places the closing bracket. {"a":[1,2],"b":{}} gives
// the lines {, then "a": [1, 2], and "b": {} indented by two, then }.
void write_readable(const nlohmann::ordered_json& value, int indent, std::string& out) {
  const auto scalar = [](const nlohmann::ordered_json& v) {
    // The replace handler substitutes invalid UTF-8, where the default one would throw.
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
    // Empty arrays and objects also end here, as [] and {}.
    out += scalar(value);
  }
}

}  // namespace

std::string readable_json(const nlohmann::ordered_json& value) {
  std::string out;
  write_readable(value, 0, out);
  return out;
}

std::string today_text(const std::optional<std::string>& given) {
  if (given) {
    const std::string& t = *given;
    auto digits = [&](std::size_t from, std::size_t count) {
      for (std::size_t i = from; i < from + count; ++i)
        if (t[i] < '0' || t[i] > '9') return false;
      return true;
    };
    // The length is tested first, so the indexing after it stays inside the text.
    const bool shaped = t.size() == 10 && t[2] == '-' && t[5] == '-' && digits(0, 2) && digits(3, 2) &&
                        digits(6, 4);
    // Only a shaped text reaches stoi, so it has digits to convert and cannot throw.
    const int month = shaped ? std::stoi(t.substr(0, 2)) : 0;
    const int day = shaped ? std::stoi(t.substr(3, 2)) : 0;
    if (!shaped || month < 1 || month > 12 || day < 1 || day > 31)
      throw base::InputError("--today: expected a date MM-DD-YYYY, got \"" + t + "\"");
    return t;
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%m-%d-%Y", &local);
  return buffer;
}

std::string default_textbase_dir() { return AFFINITY_DEFAULT_TEXTBASE; }

}  // namespace cli

namespace cli {

void write_standard_output(const std::string& text) {
  // fwrite may only fill the buffer, so a full disk can first show at the flush.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    throw base::RunError("standard output: cannot be written");
}

}  // namespace cli
