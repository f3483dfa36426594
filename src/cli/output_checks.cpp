/*
 * Tests whether a path can be written without opening or creating it. Targets replaced from their
 * folder are left to RecordDocument; a target written in place is tested itself when it exists,
 * otherwise through the folder it would be created in.
 */
#include "cli/output_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "affinity/errors.h"
#include "affinity/record.h"

namespace affinity::cli {

void check_target(const std::string& path, Writing writing) {
  if (writing == Writing::kReplacedFromItsFolder) {
    affinity::RecordDocument::check_write_target(path);
    return;
  }
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (std::filesystem::is_directory(status)) throw affinity::InputError(path + ": cannot be written: it is a folder");
  if (std::filesystem::exists(status)) {
    if (::access(path.c_str(), W_OK) != 0)
      throw affinity::InputError(path + ": cannot be written: " + std::strerror(errno));
    return;
  }
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare name such as "out.txt" has an empty parent, which means the working directory.
  const std::filesystem::path folder = parent.empty() ? std::filesystem::path(".") : parent;
  if (!std::filesystem::is_directory(folder, error)) {
    throw affinity::InputError(path + ": cannot be written: no folder " + folder.string());
  }
  // Creating a file takes both write and search permission on its folder.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    throw affinity::InputError(path + ": cannot be written: the folder " + folder.string() + ": " +
                               std::strerror(errno));
  }
}

}  // namespace affinity::cli
