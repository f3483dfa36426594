/*
 * Turns option and record texts into values and works out which text base folder a run uses. The
 * folder lookups all start from the location of the running program, and the installed folder wins
 * over one beside the program. Nothing is cached, so each call looks at the file system again.
 */
#include "cli/arguments.h"

#include <climits>
#include <system_error>

#include "affinity/errors.h"
#include "affinity/profile.h"

namespace affinity::cli {
namespace {

// The folder the running program is in.
std::filesystem::path program_dir() {
  std::error_code error;
  // The link names the running binary, so the result does not depend on how the program was
  // called; if it cannot be read, the working directory stands in.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path(".") : program.parent_path();
}

}  // namespace

std::string date_text(const std::optional<std::string>& given, std::string_view option) {
  if (!given) return affinity::today_date();
  if (!affinity::is_date(*given))
    throw affinity::InputError(std::string(option) + ": expected a date MM-DD-YYYY, got \"" + *given + "\"");
  return *given;
}

int number_value(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  long long value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + (text[at] - '0');
    // Tested after each digit, so value never exceeds INT_MAX * 10 + 9 and cannot overflow a long
    // long. "12 pt" gives 12, "-5" gives 0.
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

std::filesystem::path install_textbase_dir() {
  return (program_dir().parent_path() / AFFINITY_RELATIVE_TEXTBASE).lexically_normal();
}

std::optional<std::filesystem::path> own_textbase_dir() {
  std::error_code error;
  // With an error_code, a folder that cannot be examined counts as absent instead of throwing.
  if (const std::filesystem::path installed = install_textbase_dir(); std::filesystem::is_directory(installed, error))
    return installed;
  // The build folder holds the program and the sample text base side by side.
  if (const std::filesystem::path built = program_dir() / "textbase"; std::filesystem::is_directory(built, error))
    return built;
  return std::nullopt;
}

std::string textbase_default_text() { return own_textbase_dir().value_or(install_textbase_dir()).string(); }

std::filesystem::path textbase_dir_or_own(const std::string& given) {
  if (!given.empty()) return given;
  if (const std::optional<std::filesystem::path> own = own_textbase_dir()) return *own;
  throw affinity::InputError("no text base: " + install_textbase_dir().string() +
                             " is not there (the install's); name one with --textbase DIR");
}

}  // namespace affinity::cli
