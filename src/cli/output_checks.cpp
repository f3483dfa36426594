#include "cli/output_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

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
  const std::filesystem::path folder = parent.empty() ? std::filesystem::path(".") : parent;
  if (!std::filesystem::is_directory(folder, error)) {
    throw affinity::InputError(path + ": cannot be written: no folder " + folder.string());
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    throw affinity::InputError(path + ": cannot be written: the folder " + folder.string() + ": " +
                               std::strerror(errno));
  }
}

void check_outputs_apart(const RunOutputs& run, const std::optional<std::string>& printer_path) {
  struct Output {
    std::string option;  // as a message names it
    std::string path;    // "-": standard output
  };
  std::vector<Output> outputs;
  if (run.out_path) outputs.push_back({"--out", *run.out_path});
  if (printer_path) outputs.push_back({"--printer", *printer_path});
  if (run.screen_log_path) outputs.push_back({"--screen-log", *run.screen_log_path});

  struct Place {
    bool exists = false;
    bool device = false;
    dev_t device_number = 0;
    ino_t inode = 0;
    std::string path;  // where a file not there yet would be
  };
  auto place_of = [](const std::string& path) {
    Place place;
    struct stat status {};
    if (path == "-" ? ::fstat(STDOUT_FILENO, &status) == 0 : ::stat(path.c_str(), &status) == 0) {
      place.exists = true;
      place.device = S_ISCHR(status.st_mode);
      place.device_number = status.st_dev;
      place.inode = status.st_ino;
    } else {
      std::error_code error;
      place.path = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error).string();
    }
    return place;
  };
  auto same = [](const Place& a, const Place& b) {
    if (a.exists != b.exists) return false;
    if (!a.exists) return a.path == b.path;
    return !a.device && a.device_number == b.device_number && a.inode == b.inode;
  };
  const Place record = place_of(run.record_path);
  std::vector<Place> places;
  for (const Output& output : outputs) places.push_back(place_of(output.path));
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i].option != "--out" && same(places[i], record)) {
      throw affinity::InputError(outputs[i].option + " " + outputs[i].path + ": is the record " + run.record_path);
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (same(places[i], places[j])) {
        throw affinity::InputError(outputs[i].option + " " + outputs[i].path + ": is the same file as " +
                                   outputs[j].option + " " + outputs[j].path);
      }
    }
  }
}

}  // namespace affinity::cli
