#pragma once

#include <string_view>

// What the printed pages are handed to: the raw byte stream of a printer
// device, or a device that renders the pages in another form.
namespace output {

class Printer {
 public:
  virtual ~Printer() = default;

  // The record's printer codes, passed on as they are (start and end codes).
  virtual void send_raw(std::string_view bytes) = 0;
  // A text at print column `column` (from 1), then the line end.
  virtual void print_line(std::string_view text, int column) = 0;
  // Ends the page (byte 12 on a printer).
  virtual void form_feed() = 0;
};

}  // namespace output
