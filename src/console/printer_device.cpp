#include "console/printer_device.h"

#include <cerrno>

#include "base/file_descriptor.h"
#include "affinity/errors.h"

namespace affinity::console {
namespace {

// Bytes collected before they are written out.
constexpr std::size_t kBufferSize = 16 * 1024;

}  // namespace

std::unique_ptr<PrinterDevice> PrinterDevice::open(const std::string& path, LineEnd line_end) {
  // A regular file is written over and cut at the end (OutputFile::end),
  // on the way out of a failed run too.
  OutputFile file = path == "-" ? OutputFile::standard_output() : OutputFile::open(path, 0, "printer");
  return std::unique_ptr<PrinterDevice>(new PrinterDevice(std::move(file), line_end));
}

PrinterDevice::PrinterDevice(std::string& memory, LineEnd line_end) : memory_(&memory), line_end_(line_end) {}

PrinterDevice::PrinterDevice(affinity::PrinterSink& sink, LineEnd line_end) : sink_(&sink), line_end_(line_end) {}

PrinterDevice::PrinterDevice(OutputFile file, LineEnd line_end) : file_(std::move(file)), line_end_(line_end) {}

// What is still buffered is written out and a file written over is cut
// there; a failure here cannot be reported, so the front end calls flush()
// at the end of the run.
PrinterDevice::~PrinterDevice() {
  try {
    flush();
  } catch (...) {
  }
}

void PrinterDevice::send_raw(std::string_view bytes) { write_out(bytes); }

void PrinterDevice::print_line(std::string_view text, int column) {
  if (column > 1) write_out(std::string(static_cast<std::size_t>(column - 1), ' '));
  write_out(text);
  write_out(line_end_ == LineEnd::kCrLf ? "\r\n" : "\n");
}

void PrinterDevice::form_feed() { write_out("\f"); }

void PrinterDevice::flush() {
  if (!file_) return;
  write_buffer();
  if (const int error = file_->end(); error != 0)
    throw RunError(file_->path() + ": cannot write to the printer: " + base::errno_text(error));
}

void PrinterDevice::write_buffer() {
  if (buffer_.empty()) return;
  // What could not be written is dropped: it is not tried again on the way out.
  const std::string bytes = std::move(buffer_);
  buffer_.clear();
  if (const int error = file_->write_all(bytes); error != 0) {
    // The file holds the pages printed so far, and nothing after them.
    static_cast<void>(file_->end());
    throw RunError(file_->path() + ": cannot write to the printer: " + base::errno_text(error));
  }
}

void PrinterDevice::write_out(std::string_view bytes) {
  if (memory_) {
    memory_->append(bytes);
    return;
  }
  if (sink_) {
    sink_->write(bytes);
    return;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferSize) write_buffer();
}

}  // namespace affinity::console
