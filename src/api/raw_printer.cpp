/*
 * Sends report pages to a printer device that is either opened from a path or built over a
 * caller's sink. begin_pages() creates the device, so it must come before the sending calls and
 * end_pages().
 */
#include <memory>
#include <string>
#include <utility>

#include "affinity/errors.h"
#include "affinity/raw_printer.h"
#include "console/printer_device.h"

namespace affinity {

struct RawPrinter::Device {
  std::unique_ptr<console::PrinterDevice> device;
};

RawPrinter::RawPrinter(std::filesystem::path path, PrinterLineEnd line_end)
    : path_(std::move(path)), line_end_(line_end), device_(std::make_unique<Device>()) {}

// Keeps a pointer to the sink, which must outlive this printer.
RawPrinter::RawPrinter(PrinterSink& sink, PrinterLineEnd line_end)
    : sink_(&sink), line_end_(line_end), device_(std::make_unique<Device>()) {}

RawPrinter::~RawPrinter() = default;

void RawPrinter::begin_pages() {
  if (sink_) {
    device_->device = std::make_unique<console::PrinterDevice>(*sink_, line_end_);
    return;
  }
  try {
    // Opening waits until the pages begin, so constructing a RawPrinter doesn't touch the path.
    device_->device = console::PrinterDevice::open(path_.string(), line_end_);
  } catch (const RunError& e) {
    throw InputError(e.what());
  }
}

void RawPrinter::send_raw(std::string_view bytes) { device_->device->send_raw(bytes); }
void RawPrinter::print_line(std::string_view text, int column) { device_->device->print_line(text, column); }
void RawPrinter::form_feed() { device_->device->form_feed(); }
// Flushes but keeps the device; the next begin_pages() replaces it.
void RawPrinter::end_pages() { device_->device->flush(); }

}  // namespace affinity
