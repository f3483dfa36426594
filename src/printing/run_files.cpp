#include "printing/run_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "affinity/errors.h"
#include "affinity/report.h"
#include "chapters/chapters.h"
#include "textbase/dictionary.h"

namespace affinity::printing {
namespace {

// Where a path leads: the file it reaches, or where it would be made.
struct Place {
  bool exists = false;
  bool device = false;
  dev_t device_number = 0;
  ino_t inode = 0;
  std::string path;  // where a file not there yet would be
};

Place place_of(const std::string& path) {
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
}

bool same(const Place& a, const Place& b) {
  if (a.exists != b.exists) return false;
  if (!a.exists) return a.path == b.path;
  return !a.device && a.device_number == b.device_number && a.inode == b.inode;
}

}  // namespace

void check_outputs_apart(const RunFiles& files) {
  struct Named {
    std::string what;  // as a message names it
    std::string path;
    Place place;
  };
  std::vector<Named> outputs;
  if (files.out) outputs.push_back({"--out", *files.out, place_of(*files.out)});
  if (files.printer) outputs.push_back({"--printer", *files.printer, place_of(*files.printer)});
  if (files.screen_log) outputs.push_back({"--screen-log", *files.screen_log, place_of(*files.screen_log)});

  // An input the run read is the file it read; one it did not is looked up.
  // The paths are compared as written (path == path would split both into
  // their parts each time, the most costly step of the whole check); one
  // written otherwise is looked up, as a file not read is.
  auto input_place = [&](const std::string& path) {
    for (const FileRead& read : files.read) {
      if (read.path.native() == path) {
        Place place;
        place.exists = true;
        place.device_number = static_cast<dev_t>(read.device);
        place.inode = static_cast<ino_t>(read.inode);
        return place;
      }
    }
    return place_of(path);
  };
  std::vector<Named> inputs;
  inputs.push_back({"the record", files.record, input_place(files.record)});
  const std::filesystem::path dir =
      files.textbase_dir.empty() ? installed_textbase_dir().value_or(std::filesystem::path()) : files.textbase_dir;
  auto text_base_file = [&](const std::filesystem::path& path) {
    inputs.push_back({"the text base file", path.string(), input_place(path.string())});
  };
  for (const std::string_view stem : dir.empty() ? std::span<const std::string_view>() : chapters::report_bases()) {
    text_base_file(dir / (std::string(stem) + ".INX"));
    text_base_file(dir / (std::string(stem) + ".NTX"));
  }
  if (!dir.empty()) text_base_file(dir / textbase::kDictionaryFileName);
  for (const std::string& path : files.brand_files) inputs.push_back({"the brand file", path, place_of(path)});

  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const Named& output = outputs[i];
    for (const Named& input : inputs) {
      if (output.what == "--out" && input.what == "the record") continue;
      if (same(output.place, input.place)) {
        throw InputError(output.what + " " + output.path + ": is " + input.what + " " + input.path);
      }
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (same(output.place, outputs[j].place)) {
        throw InputError(output.what + " " + output.path + ": is the same file as " + outputs[j].what + " " +
                         outputs[j].path);
      }
    }
  }
}

}  // namespace affinity::printing
