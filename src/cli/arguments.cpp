#include "cli/arguments.h"

#include <system_error>

#include "affinity/errors.h"
#include "affinity/run_inputs.h"

namespace affinity::cli {

std::optional<std::filesystem::path> own_textbase_dir() {
  std::error_code error;
  if (const std::filesystem::path installed = affinity::program_textbase_dir();
      std::filesystem::is_directory(installed, error))
    return installed;
  // The build folder holds the program and the sample text base side by side.
  if (const std::filesystem::path built = affinity::program_dir() / "textbase";
      std::filesystem::is_directory(built, error))
    return built;
  return std::nullopt;
}

std::string textbase_default_text() {
  return own_textbase_dir().value_or(affinity::program_textbase_dir()).string();
}

std::filesystem::path textbase_dir_or_own(const std::string& given) {
  if (!given.empty()) return given;
  if (const std::optional<std::filesystem::path> own = own_textbase_dir()) return *own;
  throw affinity::InputError("no text base: " + affinity::program_textbase_dir().string() +
                             " is not there (the install's); name one with --textbase DIR");
}

}  // namespace affinity::cli
