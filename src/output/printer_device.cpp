/*
 * Gathers printed bytes in a buffer and writes them to a file descriptor once 16 KB have
 * collected, or appends them straight to a caller's string. Text, raw codes and form feeds all
 * pass through write_out, which picks the target. A write failure can therefore surface in a later
 * call than the one that added the bytes.
 */
#include "output/printer_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/errors.h"

namespace output {
namespace {

// Bytes collected before they are written out.
constexpr std::size_t kBufferSize = 16 * 1024;

}  // namespace

std::unique_ptr<PrinterDevice> PrinterDevice::open(const std::string& path, LineEnd line_end) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw base::RunError(path + ": cannot open the printer: " + std::strerror(errno));
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<PrinterDevice>(new PrinterDevice(fd, path, line_end));
}

// The string must outlive the device. fd_ stays -1, which makes flush and the destructor return at
// once.
PrinterDevice::PrinterDevice(std::string& memory, LineEnd line_end) : memory_(&memory), line_end_(line_end) {}

PrinterDevice::PrinterDevice(int fd, std::string path, LineEnd line_end)
    : fd_(fd), path_(std::move(path)), line_end_(line_end) {}

// What is still buffered is written out; a failure here cannot be reported,
// so the front end calls flush() at the end of the run.
PrinterDevice::~PrinterDevice() {
  if (fd_ < 0) return;
  try {
    flush();
  } catch (const base::RunError&) {
  }
  ::close(fd_);
}

void PrinterDevice::send_raw(std::string_view bytes) { write_out(bytes); }

void PrinterDevice::print_line(std::string_view text, int column) {
  if (column > 1) write_out(std::string(static_cast<std::size_t>(column - 1), ' '));
  write_out(text);
  write_out(line_end_ == LineEnd::kCrLf ? "\r\n" : "\n");
}

void PrinterDevice::form_feed() { write_out("\f"); }

void PrinterDevice::flush() {
  if (fd_ < 0) return;
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so EIO is reported for it.
      const int error = n < 0 ? errno : EIO;
      // The unwritten bytes are dropped before the throw, so the destructor's flush does not try
      // them again.
      buffer_.clear();
      throw base::RunError(path_ + ": cannot write to the printer: " + std::strerror(error));
    }
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void PrinterDevice::write_out(std::string_view bytes) {
  if (memory_) {
    memory_->append(bytes);
    return;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferSize) flush();
}

}  // namespace output
