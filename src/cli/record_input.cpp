/*
 * Turns the RECORD argument into a parsed document, and its doubtful birth dates into warning
 * lines or an error. A path goes to RecordDocument's own readers, while "-" is drained from the
 * descriptor and parsed as text. A pipe gives its bytes once, so a run can read such a record only
 * once.
 */
#include "cli/record_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "affinity/errors.h"
#include "affinity/profile.h"

namespace affinity::cli {
namespace {

// As much as a record file may hold.
constexpr std::size_t kMaxRecordBytes = 16 << 20;

std::string standard_input_text() {
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // A signal that came before any byte was read is no failure, so the read is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw affinity::InputError(std::string("standard input: cannot read: ") + std::strerror(errno));
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
    // Checked after each piece, so endless input stops at most one buffer (65536 bytes) past the
    // limit of 16777216; exactly the limit still passes.
    if (text.size() > kMaxRecordBytes) {
      throw affinity::InputError("standard input: more bytes than a record may hold (" +
                                 std::to_string(kMaxRecordBytes) + ")");
    }
  }
}

}  // namespace

std::string record_label(const std::string& record_path) {
  return record_path == "-" ? "standard input" : record_path;
}

affinity::RecordDocument read_record(const std::string& record_path, bool for_report) {
  if (record_path == "-") return affinity::RecordDocument::parse(standard_input_text(), record_label(record_path));
  return for_report ? affinity::RecordDocument::read_file_for_report(record_path)
                    : affinity::RecordDocument::read_file(record_path);
}

std::optional<affinity::FileRead> standard_input_read(const std::string& record_path) {
  struct stat status {};
  if (record_path != "-" || ::fstat(STDIN_FILENO, &status) != 0) return std::nullopt;
  // Device and inode identify the file behind the descriptor, whatever path it was opened by.
  return affinity::FileRead{"-", static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::vector<std::string> birth_date_lines(const affinity::RecordDocument& document, std::string_view today,
                                          bool strict) {
  std::vector<std::string> lines;
  for (const std::string& warning : affinity::birth_date_warnings(document.record(), today)) {
    // Thrown at the first warning, so a strict call that returns gives an empty list.
    if (strict) throw affinity::InputError(document.label() + ": " + warning + "; --strict-dates takes none such");
    lines.push_back("warning: " + document.label() + ": " + warning);
  }
  return lines;
}

}  // namespace affinity::cli
