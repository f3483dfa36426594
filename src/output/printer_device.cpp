// Stand-in; the printer device replaces it.
#include "output/printer_device.h"

#include "control/errors.h"

namespace output {

std::unique_ptr<PrinterDevice> PrinterDevice::open(const std::string& path, LineEnd) {
  throw control::RunError(path + ": printer not built yet");
}
PrinterDevice::PrinterDevice(std::string& memory, LineEnd line_end) : memory_(&memory), line_end_(line_end) {}
PrinterDevice::PrinterDevice(int fd, std::string path, LineEnd line_end)
    : fd_(fd), path_(std::move(path)), line_end_(line_end) {}
PrinterDevice::~PrinterDevice() = default;
void PrinterDevice::send_raw(std::string_view bytes) { write_out(bytes); }
void PrinterDevice::print_line(std::string_view text, int column) {
  write_out(std::string(static_cast<std::size_t>(column > 1 ? column - 1 : 0), ' '));
  write_out(text);
  write_out(line_end_ == LineEnd::kCrLf ? "\r\n" : "\n");
}
void PrinterDevice::form_feed() { write_out("\f"); }
void PrinterDevice::flush() {}
void PrinterDevice::write_out(std::string_view bytes) {
  if (memory_) memory_->append(bytes);
}

}  // namespace output
