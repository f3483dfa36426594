/*
 * Renders the screen model as UTF-8 text under a header line and appends it to a file or to a
 * caller's string. Both kinds of snapshot go through write, which formats the whole text before
 * any of it is output.
 */
#include "output/screen_log.h"

#include <cerrno>
#include <cstring>

#include "base/cp437.h"
#include "base/errors.h"

namespace output {

std::string format_snapshot(const std::string& header, const ScreenModel& model, bool with_attributes) {
  std::string out = header + "\n";
  for (int row = 1; row <= kRows; ++row) {
    out += base::cp437_glyphs_to_utf8(model.row_text(row));
    out += '\n';
  }
  // The attributes follow as 25 further rows of 160 hex digits, two for each cell: 0x1F becomes
  // "1f".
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

ScreenLog::ScreenLog(const std::string& path, bool with_attributes)
    : path_(path), with_attributes_(with_attributes) {
  file_ = std::fopen(path.c_str(), "ab");
  if (!file_) throw base::RunError(path + ": cannot open the screen log: " + std::strerror(errno));
}

ScreenLog::ScreenLog(std::string& memory, bool with_attributes)
    : memory_(&memory), with_attributes_(with_attributes) {}

ScreenLog::~ScreenLog() {
  if (file_) std::fclose(file_);
}

void ScreenLog::snapshot(const ScreenModel& model) {
  write("=== screen " + std::to_string(++snapshots_) + " ===", model);
}

void ScreenLog::final_snapshot(const ScreenModel& model) {
  if (final_written_) return;
  // Set before writing, so a failed final snapshot is not tried again by a later call.
  final_written_ = true;
  write("=== final ===", model);
}

void ScreenLog::write(const std::string& header, const ScreenModel& model) {
  const std::string text = format_snapshot(header, model, with_attributes_);
  if (memory_) {
    memory_->append(text);
    return;
  }
  // Flushing after each snapshot hands it to the system at once, so it does not wait in the
  // stream's buffer if the process dies.
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
    const int error = errno;
    std::clearerr(file_);
    throw base::RunError(path_ + ": cannot write the screen log: " + std::strerror(error));
  }
}

}  // namespace output
