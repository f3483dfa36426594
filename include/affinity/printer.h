#pragma once

#include <string_view>

// Where the printed pages go for the output device "P", when the calling
// program takes them itself instead of naming a file or device: as bytes
// (PrinterSink), or line by line (Printer), as a device that renders the pages
// (a PDF, a print queue) needs them.
namespace affinity {

enum class PrinterLineEnd { kCrLf, kLf };

// Takes the printed bytes in order: CP437 text, line ends, form feeds and the
// record's printer codes, exactly as a printer takes them.
class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  // Takes the next bytes. Throws RunError (or the caller's own exception) to
  // end the run when they cannot be taken.
  virtual void write(std::string_view bytes) = 0;
};

// Takes the printed pages line by line.
class Printer {
 public:
  virtual ~Printer() = default;
  // The record's printer codes (start and end codes), to pass on as they are.
  virtual void send_raw(std::string_view bytes) = 0;
  // A CP437 text at print column `column` (from 1), then the line end.
  virtual void print_line(std::string_view text, int column) = 0;
  // Ends the page (byte 12 on a printer).
  virtual void form_feed() = 0;
};

}  // namespace affinity
