/*
 * Renders the screen model as UTF-8 text and appends it to a log file or to a caller's string.
 * Numbered and final snapshots both go through write, which formats the whole block before any of
 * it is sent.
 */
#include "console/screen_log.h"

#include <fcntl.h>


#include "base/file_descriptor.h"
#include "base/cp437.h"
#include "affinity/errors.h"

namespace affinity::console {

// The attributes follow the text as a second block of rows, two hex digits to a cell: 0x1F becomes
// "1f".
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
        out += kHex[attr >> 4];
        out += kHex[attr & 0x0F];
      }
      out += '\n';
    }
  }
  return out;
}

// O_APPEND keeps what the file already holds and puts new snapshots after it.
ScreenLog::ScreenLog(const std::string& path, bool with_attributes)
    : file_(OutputFile::open(path, O_APPEND, "screen log")), with_attributes_(with_attributes) {}

ScreenLog::ScreenLog(std::string& memory, bool with_attributes)
    : memory_(&memory), with_attributes_(with_attributes) {}

void ScreenLog::snapshot(const ScreenModel& model) {
  write("=== screen " + std::to_string(++snapshots_) + " ===", model);
}

void ScreenLog::final_snapshot(const ScreenModel& model) {
  if (final_written_) return;
  // Set before the write, so a final snapshot that fails is not tried again.
  final_written_ = true;
  write("=== final ===", model);
}

void ScreenLog::write(const std::string& header, const ScreenModel& model) {
  const std::string text = format_snapshot(header, model, with_attributes_);
  // The memory constructor leaves file_ empty, so this branch has to return before file_ is used.
  if (memory_) {
    memory_->append(text);
    return;
  }
  if (const int error = file_->write_all(text); error != 0)
    throw RunError(file_->path() + ": cannot write the screen log: " + base::errno_text(error));
}

}  // namespace affinity::console
