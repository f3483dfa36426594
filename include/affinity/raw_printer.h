#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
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
  // earlier, longer content is left after them, and until then the file
  // holds the earlier content whole (the printout goes out in one write at
  // the end). A device, a FIFO or standard output gets each sheet when its
  // form feed is printed, before the run asks for the next sheet; a write
  // that fails there throws from form_feed(). InputError naming the path
  // when it cannot be opened, Interrupted for an end signal while waiting.
  // `waiting_for_reader` is told, once, of a FIFO at `path` that has had no
  // reader for a second (the path as given); the module writes nothing to
  // standard error.
  explicit RawPrinter(std::filesystem::path path, PrinterLineEnd line_end = PrinterLineEnd::kCrLf,
                      std::function<void(const std::string& path)> waiting_for_reader = {});
  // The caller's sink, which must outlive the run; it gets the bytes as they
  // come.
  explicit RawPrinter(PrinterSink& sink, PrinterLineEnd line_end = PrinterLineEnd::kCrLf);
  ~RawPrinter() override;
  RawPrinter(const RawPrinter&) = delete;
  RawPrinter& operator=(const RawPrinter&) = delete;

  void begin_pages() override;
  // Bytes as they are (start and end codes).
  void send_raw(std::string_view bytes) override;
  // A text at print column `column` (column - 1 spaces before it), then the
  // line end. Each control code in the text (0 to 31, 127) prints as "?":
  // a line feeds no paper and gives the printer no command of its own.
  void print_line(std::string_view text, int column) override;
  // Byte 12, with no line end after it.
  void form_feed() override;
  // Writes out what is still buffered and ends the printout there: RunError
  // "PATH: cannot write to the printer: reason" (a reader that went away:
  // "Broken pipe"), Interrupted for an end signal noted while the write
  // waited. A write that fails before, when the buffer is full, throws the
  // same from the call that filled it.
  void end_pages() override;

 private:
  struct File;
  void write_out(std::string_view bytes);

  std::filesystem::path path_;
  PrinterSink* sink_ = nullptr;
  PrinterLineEnd line_end_;
  std::function<void(const std::string& path)> waiting_for_reader_;
  std::unique_ptr<File> file_;
};

// A sink that appends the bytes to the caller's string, which must outlive
// it: the printout in memory, for a caller that sends it on whole.
class StringSink : public PrinterSink {
 public:
  explicit StringSink(std::string& bytes) : bytes_(bytes) {}
  void write(std::string_view bytes) override { bytes_.append(bytes); }

 private:
  std::string& bytes_;
};

}  // namespace affinity
