#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "affinity/printer.h"
#include "console/output_file.h"

// The printer: a file or device path, or the caller's sink, that receives the
// printed bytes.
namespace affinity::console {

using LineEnd = affinity::PrinterLineEnd;

class PrinterDevice : public Printer {
 public:
  // Opens (creates, or writes over) the target, or takes standard output
  // for "-"; a FIFO waits for its reader (see OutputFile::open). Throws
  // RunError naming the path when it cannot be opened, Interrupted for
  // an end signal while waiting.
  static std::unique_ptr<PrinterDevice> open(const std::string& path, LineEnd line_end);
  // Collects the bytes in memory (tests, benchmarks).
  explicit PrinterDevice(std::string& memory, LineEnd line_end = LineEnd::kCrLf);
  // Hands the bytes to the caller's sink as they come.
  explicit PrinterDevice(affinity::PrinterSink& sink, LineEnd line_end = LineEnd::kCrLf);
  ~PrinterDevice() override;
  PrinterDevice(const PrinterDevice&) = delete;
  PrinterDevice& operator=(const PrinterDevice&) = delete;

  // Bytes as they are (start and end codes).
  void send_raw(std::string_view bytes) override;
  // A text at print column `column` (column - 1 spaces before it), then the line end.
  void print_line(std::string_view text, int column) override;
  void print_line(std::string_view text) { print_line(text, 1); }
  // Byte 12, with no line end after it.
  void form_feed() override;
  // Writes out what is buffered and ends the printout there: a regular file
  // holds what was printed and nothing of an earlier, longer printout (so
  // does the file of a run that fails, once the device is destroyed). Throws
  // RunError "PATH: cannot write to the printer: reason" on a write failure
  // (a reader that went away: "Broken pipe"), Interrupted for an end signal
  // noted while the write waited.
  void flush();

 private:
  PrinterDevice(OutputFile file, LineEnd line_end);
  void write_out(std::string_view bytes);
  // Writes out what is buffered (throws as flush() does).
  void write_buffer();

  std::optional<OutputFile> file_;
  std::string* memory_ = nullptr;
  affinity::PrinterSink* sink_ = nullptr;
  LineEnd line_end_;
  std::string buffer_;
};

}  // namespace affinity::console
