#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "affinity/errors.h"
#include "affinity/profile.h"
#include "affinity/record.h"
#include "affinity/report.h"
#include "cli/commands.h"
#include "printing/printing.h"

namespace affinity::cli {
namespace {

// Where the handed-back record goes: --out, or RECORD itself.
std::string hand_back_path(const ReportOptions& options) {
  return options.out_path ? *options.out_path : options.record_path;
}

// A target that the run writes must be usable before the report starts, not
// found out after the whole report has been shown. A regular file that is
// replaced from its folder (the record, a PDF) needs what a replacement
// needs; anything written in place (the printer, a device, a pipe) needs
// itself. A folder is neither.
enum class Writing { kReplacedFromItsFolder, kInPlace };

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

// Two outputs of a run that are one file would write over each other, and an
// output that is the record would destroy it: the record, --out, --printer
// and --screen-log are compared as the files they reach (device and inode,
// links followed; by the path they lead to when not there yet). --out may be
// the record: that is where the record goes anyway. Devices such as /dev/null
// take any number of writers.
void check_outputs_apart(const ReportOptions& options, const std::optional<std::string>& printer_path) {
  struct Output {
    std::string option;  // as a message names it
    std::string path;    // "-": standard output
  };
  std::vector<Output> outputs;
  if (options.out_path) outputs.push_back({"--out", *options.out_path});
  if (printer_path) outputs.push_back({"--printer", *printer_path});
  if (options.screen_log_path) outputs.push_back({"--screen-log", *options.screen_log_path});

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
  const Place record = place_of(options.record_path);
  std::vector<Place> places;
  for (const Output& output : outputs) places.push_back(place_of(output.path));
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i].option != "--out" && same(places[i], record)) {
      throw affinity::InputError(outputs[i].option + " " + outputs[i].path + ": is the record " + options.record_path);
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (same(places[i], places[j])) {
        throw affinity::InputError(outputs[i].option + " " + outputs[i].path + ": is the same file as " +
                                   outputs[j].option + " " + outputs[j].path);
      }
    }
  }
}

// SOURCE_DATE_EPOCH: the time a reproducible build gives its documents.
std::optional<long long> source_date_epoch() {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long long seconds = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || seconds < 0) {
    throw affinity::InputError(std::string("SOURCE_DATE_EPOCH ") + text + ": not a number of seconds");
  }
  return seconds;
}

printing::PrintRequest print_request(const ReportOptions& options, const affinity::HandOffRecord& record,
                           const std::string& today) {
  printing::PrintRequest request;
  request.target = printing::parse_printer_target(*options.printer_path, options.printer_format);
  if (options.paper && request.target.format != printing::PrintFormat::kPdf) {
    throw affinity::InputError("--paper " + *options.paper + ": only PDF pages have a paper size");
  }
  request.paper = options.paper;
  request.line_end =
      options.printer_line_end == "lf" ? affinity::PrinterLineEnd::kLf : affinity::PrinterLineEnd::kCrLf;
  request.page_length = affinity::number_value(record.page_length);
  // The persons' names as the report writes them in its text.
  const auto profile = nlohmann::ordered_json::parse(affinity::profile_json(record, today));
  const auto& persons = profile.at("persons");
  request.title = "Affinity: " + persons.at(0).at("text_name").get<std::string>() + " and " +
                  persons.at(1).at("text_name").get<std::string>();
  request.creation_time = source_date_epoch();
  return request;
}

void hand_back(const affinity::RecordDocument& document, const ReportOptions& options) {
  const std::string path = hand_back_path(options);
  if (path == "-") {
    const std::string text = document.to_json();
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
      const int error = errno != 0 ? errno : EIO;
      throw affinity::RunError(std::string("standard output: cannot write the record: ") + std::strerror(error));
    }
    return;
  }
  document.write_file(path);
}

}  // namespace

int report_command(const ReportOptions& options) {
  if (options.out_path == "-" && options.printer_path == "-")
    throw affinity::InputError("--out - and --printer - cannot both write to standard output");
  // A reader that goes away is a write error (EPIPE) of the target it read.
  std::signal(SIGPIPE, SIG_IGN);

  // Everything that can be wrong with the input is found before anything is shown.
  affinity::RecordDocument document = affinity::RecordDocument::read_file_for_report(options.record_path);
  affinity::ReportOptions run;
  run.today = options.today;
  run.today_name = "--today";
  run.textbase_dir = options.textbase_dir;
  if (options.keys_script) {
    run.console = affinity::ConsoleKind::kKeyScript;
    run.key_script = *options.keys_script;
  }
  if (options.screen_log_path) run.screen_log = *options.screen_log_path;
  run.screen_log_attributes = options.screen_log_attributes;
  // The passages looked up and not found, one line each on standard error,
  // once the terminal is given back.
  if (options.warn_missing) {
    run.on_missing_passage = [](const affinity::MissingPassage& missing) {
      std::fprintf(stderr, "affinity: warning: text base %s has no passage \"%s\"%s\n",
                   missing.text_base_name.c_str(), missing.key.c_str(),
                   missing.never_found ? " (longer than six characters: never found)" : "");
    };
  }
  std::string today;  // once the checks have read it
  std::optional<printing::PrintRequest> print;
  std::unique_ptr<printing::PrintJob> print_job;
  run.open_printer = [&]() -> affinity::Printer& {
    if (!print_job) print_job = printing::open_print_job(*print);
    return print_job->printer();
  };
  run.on_printed = [&] {
    if (!print_job) return;
    const std::string printed = print_job->finish();
    std::fprintf(stderr, "%s\n", printed.c_str());
  };
  affinity::Report report(document, std::move(run));
  today = report.today();

  if (const std::string target = hand_back_path(options); target != "-") {
    check_target(target, Writing::kReplacedFromItsFolder);
  }
  const affinity::HandOffRecord& record = document.record();
  if (record.output_device == "P") {
    if (!options.printer_path) {
      throw affinity::InputError(options.record_path +
                                 ": output_device is \"P\": --printer names where the printout goes");
    }
    print = print_request(options, record, today);
    const printing::PrinterTarget& target = print->target;
    if (target.kind == printing::PrinterTarget::Kind::kPath && target.path == "-") {
      if (target.format == printing::PrintFormat::kPdf)
        throw affinity::InputError("--printer -: PDF pages go to a file; name one (--printer FILE.pdf)");
      if (!options.keys_script && ::isatty(STDOUT_FILENO)) {
        throw affinity::InputError("--printer -: standard output is the terminal that shows the report; "
                                   "send it to a file or a pipe");
      }
    } else if (target.kind == printing::PrinterTarget::Kind::kPath) {
      // A document written whole at the end replaces the file from its
      // folder; the raw byte stream is written into the file or device.
      check_target(target.path, target.format == printing::PrintFormat::kPdf ? Writing::kReplacedFromItsFolder
                                                                   : Writing::kInPlace);
    }
  }

  check_outputs_apart(options, print && print->target.kind == printing::PrinterTarget::Kind::kPath
                                    ? std::optional(print->target.path)
                                    : std::nullopt);

  try {
    // A job that empties a file at its start opens only once every check has
    // passed, when the run opens the printer; the others open here, so that a
    // queue that cannot take the pages is refused before anything is shown.
    const bool opening_empties_a_file = print && print->target.kind == printing::PrinterTarget::Kind::kPath &&
                                        print->target.format == printing::PrintFormat::kRaw;
    if (print && !opening_empties_a_file) {
      print_job = printing::open_print_job(*print);
      if (const std::string warning = print_job->warning(); !warning.empty())
        std::fprintf(stderr, "affinity: %s\n", warning.c_str());
    }
    report.run();
  } catch (const affinity::KeyScriptExhausted&) {
    std::fprintf(stderr, "affinity: --keys: the key script ran out while the report waited for a key; %s is left as it was\n",
                 options.record_path.c_str());
    return 3;
  } catch (const affinity::Interrupted& e) {
    return 128 + e.signal_number();
  }
  hand_back(document, options);
  return 0;
}

}  // namespace affinity::cli
