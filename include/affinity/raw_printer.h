#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "affinity/printer.h"

// The printer the module provides (printer.h says what a printer does).
namespace affinity {

// The printed bytes as a printer takes them: CP437 text, line ends, form feeds
// and the record's printer codes, into a file or device, or to the caller's
// byte sink.
class RawPrinter : public Printer {
 public:
  // A file or device path, opened by begin_pages() (a FIFO waits for its
  // reader there); "-" is standard output. A file is created, or written
  // over and cut where the pages end: at end_pages(), or for a run that
  // failed when the printer is destroyed or begins again; nothing of an
  // earlier, longer content is left after them. InputError naming the path
  // when it cannot be opened.
  explicit RawPrinter(std::filesystem::path path, PrinterLineEnd line_end = PrinterLineEnd::kCrLf);
  // The caller's sink, which must outlive the run.
  explicit RawPrinter(PrinterSink& sink, PrinterLineEnd line_end = PrinterLineEnd::kCrLf);
  ~RawPrinter() override;
  RawPrinter(const RawPrinter&) = delete;
  RawPrinter& operator=(const RawPrinter&) = delete;

  void begin_pages() override;
  void send_raw(std::string_view bytes) override;
  void print_line(std::string_view text, int column) override;
  void form_feed() override;
  // Writes out what is still buffered: RunError "PATH: cannot write to the
  // printer: reason".
  void end_pages() override;

 private:
  struct Device;
  std::filesystem::path path_;
  PrinterSink* sink_ = nullptr;
  PrinterLineEnd line_end_;
  std::unique_ptr<Device> device_;
};

}  // namespace affinity
