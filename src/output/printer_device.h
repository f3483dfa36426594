#pragma once

#include <memory>
#include <string>
#include <string_view>

// The printer: a file or device path that receives the printed bytes.
namespace output {

enum class LineEnd { kCrLf, kLf };

class PrinterDevice {
 public:
  // Opens (creates or truncates) the target. Throws base::RunError naming
  // the path when it cannot be opened.
  static std::unique_ptr<PrinterDevice> open(const std::string& path, LineEnd line_end);
  // Collects the bytes in memory (tests, benchmarks).
  explicit PrinterDevice(std::string& memory, LineEnd line_end = LineEnd::kCrLf);
  ~PrinterDevice();
  PrinterDevice(const PrinterDevice&) = delete;
  PrinterDevice& operator=(const PrinterDevice&) = delete;

  // Bytes as they are (start and end codes).
  void send_raw(std::string_view bytes);
  // A text at print column `column` (column - 1 spaces before it), then the line end.
  void print_line(std::string_view text, int column = 1);
  // Byte 12, with no line end after it.
  void form_feed();
  // Writes out what is buffered. Throws base::RunError on a write failure.
  void flush();

 private:
  PrinterDevice(int fd, std::string path, LineEnd line_end);
  void write_out(std::string_view bytes);

  int fd_ = -1;
  std::string path_;
  std::string* memory_ = nullptr;
  LineEnd line_end_;
  std::string buffer_;
};

}  // namespace output
