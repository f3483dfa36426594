#pragma once

#include <optional>
#include <string>

#include "console/console.h"
#include "console/output_file.h"

namespace affinity::console {

// Appends snapshots of the screen to a file. A snapshot is a header line,
// "=== screen N ===" (N from 1) or "=== final ===", then the 25 rows, each
// exactly 80 characters in UTF-8 (the graphic forms for 1 to 31 and 127, a
// blank for 0); with attributes, 25 more lines of 160 lowercase hex digits,
// two a cell. Every line ends with LF. Each snapshot is written out at once,
// so the file can be read while the run waits for a key.
class ScreenLog {
 public:
  // Opens the file for appending; a FIFO waits for its reader (see
  // OutputFile::open). Throws RunError naming the path when it
  // cannot be opened.
  ScreenLog(const std::string& path, bool with_attributes);
  // Collects the snapshots in memory (tests).
  explicit ScreenLog(std::string& memory, bool with_attributes = false);
  ScreenLog(const ScreenLog&) = delete;
  ScreenLog& operator=(const ScreenLog&) = delete;

  // The snapshot before a blocking key read. Throws RunError
  // "PATH: cannot write the screen log: reason" on a write failure.
  void snapshot(const ScreenModel& model);
  // The snapshot at the end of the run; only the first call writes it. Throws
  // as snapshot() does.
  void final_snapshot(const ScreenModel& model);

  bool final_written() const { return final_written_; }

 private:
  void write(const std::string& header, const ScreenModel& model);

  std::optional<OutputFile> file_;
  std::string* memory_ = nullptr;
  bool with_attributes_;
  int snapshots_ = 0;
  bool final_written_ = false;
};

// One snapshot as the log holds it.
std::string format_snapshot(const std::string& header, const ScreenModel& model, bool with_attributes);

}  // namespace affinity::console
