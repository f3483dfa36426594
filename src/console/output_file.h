#pragma once

#include <string>
#include <string_view>

// A file, device or pipe that the report writes to while it runs: the printer
// target and the screen log. A reader at the far end of a pipe may go away
// (SIGPIPE is ignored: the write fails with EPIPE) or stop reading; neither
// may leave the run deaf to the end signals (end_signals.h).
namespace affinity::console {

class OutputFile {
 public:
  // Opens `path` for writing; a regular file that is not there is created
  // (0666 less the umask). `open_flags` adds O_TRUNC or O_APPEND. A FIFO that
  // nobody reads yet is waited for, as Unix tools do, and after a second
  // standard error says so ("affinity: waiting for a reader on PATH").
  // Throws Interrupted when an end signal is noted while waiting, and
  // RunError "PATH: cannot open the WHAT: reason" when the open fails.
  static OutputFile open(const std::string& path, int open_flags, const char* what);
  // Standard output, named "standard output" in messages; closing this one
  // leaves standard output open.
  static OutputFile standard_output();

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Writes every byte. Gives 0, or the errno of the write that failed (EPIPE
  // when the reader has gone). A write to anything but a regular file waits
  // for room in steps, so a noted end signal is acted on (Interrupted) even
  // when the reader has stopped reading.
  int write_all(std::string_view bytes);

  const std::string& path() const { return path_; }

 private:
  OutputFile(int fd, std::string path, bool regular);

  int fd_ = -1;
  std::string path_;
  bool regular_ = true;
};

}  // namespace affinity::console
