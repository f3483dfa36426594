/*
 * Sends results to standard output, where a failed write throws, and messages to standard error,
 * where the result of the write is not looked at.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "affinity/errors.h"
#include "affinity/shown_text.h"
#include "cli/program_output.h"

namespace affinity::cli {

void write_standard_output(const std::string& text, bool shown) {
  const std::string written = shown ? shown_text(text, true) : text;
  // Cleared first, so that a failure which sets no errno is not told with the reason of an earlier
  // one.
  errno = 0;
  if (std::fwrite(written.data(), 1, written.size(), stdout) != written.size() || std::fflush(stdout) != 0)
    throw affinity::RunError("standard output: cannot be written: " + write_failure_reason(errno));
}

void print_message(std::string_view message) { print_error_line("affinity: " + std::string(message)); }

void print_error_line(std::string_view line) {
  const std::string shown = shown_text(line) + "\n";
  std::fwrite(shown.data(), 1, shown.size(), stderr);
}

std::string write_failure_reason(int error) { return std::strerror(error != 0 ? error : EIO); }

}  // namespace affinity::cli
