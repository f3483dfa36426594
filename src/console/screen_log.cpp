/*
 * Keeps a running text log of the screens that a wrapped console shows. acquire() opens the log
 * and then takes the inner console, wait_key() appends a numbered snapshot before it passes the
 * wait on, and give_back() appends one last snapshot before it hands the screen back. The last two
 * use the Log that acquire() made, so acquire() must have succeeded first.
 */
#include "console/screen_log.h"

#include <fcntl.h>

#include <memory>
#include <utility>

#include "affinity/errors.h"
#include "affinity/screen_log_console.h"
#include "base/cp437.h"
#include "base/file_descriptor.h"
#include "console/output_file.h"

namespace affinity::console {

std::string format_snapshot(const std::string& header, const ScreenModel& model, bool with_attributes) {
  std::string out = header + "\n";
  for (int row = 1; row <= kRows; ++row) {
    out += base::cp437_glyphs_to_utf8(model.row_text(row));
    out += '\n';
  }
  if (with_attributes) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        const unsigned char attr = model.at(row, column).attr;
        // High half first, so the attribute 0x1F comes out as "1f".
        out += kHex[attr >> 4];
        out += kHex[attr & 0x0F];
      }
      out += '\n';
    }
  }
  return out;
}

}  // namespace affinity::console

namespace affinity {

// The opened log and the snapshots written to it.
struct ScreenLogConsole::Log {
  explicit Log(console::OutputFile opened) : file(std::move(opened)) {}

  void write(const std::string& header, const ScreenModel& model, bool with_attributes) {
    if (const int error = file.write_all(console::format_snapshot(header, model, with_attributes)); error != 0)
      throw RunError(file.path() + ": cannot write the screen log: " + base::errno_text(error));
  }

  console::OutputFile file;
  int snapshots = 0;
  bool final_written = false;
};

ScreenLogConsole::ScreenLogConsole(ConsoleBackend& inner, std::filesystem::path path, bool with_attributes,
                                   std::function<void(const std::string& path)> waiting_for_reader)
    : inner_(inner),
      path_(std::move(path)),
      with_attributes_(with_attributes),
      waiting_for_reader_(std::move(waiting_for_reader)) {}
ScreenLogConsole::~ScreenLogConsole() = default;

void ScreenLogConsole::acquire() {
  // Opened before the inner console is taken, so a log that cannot be opened is reported as
  // InputError with the screen untouched. O_APPEND keeps the content of earlier runs.
  log_ = std::make_unique<Log>(console::OutputFile::open(path_.string(), O_APPEND, "screen log", waiting_for_reader_)
                                 .or_throw<InputError>());
  try {
    inner_.acquire();
  } catch (...) {
    log_.reset();
    throw;
  }
}

void ScreenLogConsole::give_back(const ScreenModel& final_screen) {
  try {
    if (!log_->final_written) {
      // Set before the write, so a write that throws is not tried again by a second give_back().
      log_->final_written = true;
      log_->write("=== final ===", final_screen, with_attributes_);
    }
  } catch (...) {
    // The inner console is given back even when the log fails; the log's error then goes on to the
    // caller.
    inner_.give_back(final_screen);
    throw;
  }
  inner_.give_back(final_screen);
}

int ScreenLogConsole::wait_key(const ScreenModel& model) {
  log_->write("=== screen " + std::to_string(++log_->snapshots) + " ===", model, with_attributes_);
  return inner_.wait_key(model);
}

}  // namespace affinity
