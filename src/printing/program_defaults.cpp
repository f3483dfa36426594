/*
 * Settles what a run uses when its command line or environment says nothing, and checks the form
 * of a language tag. A given text base folder is taken as it stands; only an empty one starts the
 * search for an own folder, which ends in a throw when none is found.
 */
#include "printing/program_defaults.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "affinity/errors.h"
#include "affinity/run_inputs.h"

namespace affinity::printing {

std::optional<std::filesystem::path> own_textbase_dir() {
  std::error_code error;
  // The error_code overload turns a failed lookup into false, so the next folder is still tried.
  if (const std::filesystem::path installed = affinity::program_textbase_dir();
      std::filesystem::is_directory(installed, error))
    return installed;
  // The build folder holds the program and the sample text base side by side.
  if (const std::filesystem::path built = affinity::program_dir() / "textbase";
      std::filesystem::is_directory(built, error))
    return built;
  return std::nullopt;
}

std::filesystem::path textbase_dir_or_own(const std::string& given) {
  if (!given.empty()) return given;
  if (const std::optional<std::filesystem::path> own = own_textbase_dir()) return *own;
  throw affinity::InputError("no text base: " + affinity::program_textbase_dir().string() +
                             " is not there (the install's); name one with --textbase DIR");
}

std::optional<long long> source_date_epoch() {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long long seconds = std::strtoll(text, &end, 10);
  // strtoll stops at the first character it can't use, so "12x" leaves end at the x; overflow
  // shows only in errno, hence cleared above.
  if (errno != 0 || *end != '\0' || seconds < 0) {
    throw affinity::InputError(std::string("SOURCE_DATE_EPOCH ") + text + ": not a number of seconds");
  }
  return seconds;
}

bool language_tag(const std::string& text) {
  std::size_t part = 0;
  bool first = true;
  // One step past the end closes the last part as a hyphen would, so "" and "en-" both fail on an
  // empty part.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '-') {
      if (part == 0 || part > 8) return false;
      part = 0;
      first = false;
      continue;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (c > 127 || !(std::isalpha(c) || (!first && std::isdigit(c)))) return false;
    ++part;
  }
  return true;
}

}  // namespace affinity::printing
