/*
 * Lays out JSON for reading and carries the program's text to its two standard streams. A failed
 * write to standard output throws, while one to standard error is ignored, as there is nowhere
 * left to report it.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "affinity/errors.h"
#include "affinity/shown_text.h"
#include "cli/program_output.h"

namespace affinity::cli {
namespace {

bool all_scalars(const nlohmann::ordered_json& array) {
  for (const auto& element : array)
    if (element.is_structured()) return false;
  return true;
}

// Nested values go one per line, two columns deeper than their parent, except that a non-empty
// array of plain values stays on one line: [[1,2],[3]] puts [1, 2] and [3] on lines of their own.
void write_readable(const nlohmann::ordered_json& value, int indent, std::string& out) {
  const auto scalar = [](const nlohmann::ordered_json& v) {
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
    // i runs beside the iterator to tell the last member, which gets no comma.
    for (auto it = value.begin(); it != value.end(); ++it, ++i) {
      out += pad;
      if (value.is_object()) out += scalar(it.key()) + ": ";
      write_readable(*it, indent + 2, out);
      out += i + 1 < value.size() ? ",\n" : "\n";
    }
    out += std::string(static_cast<std::size_t>(indent), ' ') + (value.is_object() ? "}" : "]");
  } else {
    out += scalar(value);
  }
}

}  // namespace

std::string readable_json(const nlohmann::ordered_json& value) {
  std::string out;
  write_readable(value, 0, out);
  return out;
}

void write_standard_output(const std::string& text, bool shown) {
  const std::string written = shown ? shown_text(text, true) : text;
  // Cleared so that an error left by an earlier call is not reported as the reason for this one.
  errno = 0;
  // The flush makes a failure of buffered bytes surface here, while it can still be thrown.
  if (std::fwrite(written.data(), 1, written.size(), stdout) != written.size() || std::fflush(stdout) != 0)
    throw affinity::RunError("standard output: cannot be written: " + write_failure_reason(errno));
}

void print_message(std::string_view message) { print_error_line("affinity: " + std::string(message)); }

void print_error_line(std::string_view line) {
  // The line end is added after the conversion, so it reaches the stream unchanged.
  const std::string shown = shown_text(line) + "\n";
  std::fwrite(shown.data(), 1, shown.size(), stderr);
}

std::string write_failure_reason(int error) { return std::strerror(error != 0 ? error : EIO); }

}  // namespace affinity::cli
