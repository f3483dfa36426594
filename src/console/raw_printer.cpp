#include "affinity/raw_printer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "affinity/errors.h"
#include "base/file_descriptor.h"
#include "console/output_file.h"

namespace affinity {
namespace {

// Whether `text` holds a control code (0-31 or 127), eight bytes at a time:
// a byte below 0x20 or equal to 0x7F sets the top bit of its place in
// `below` or `del`, and no other byte does.
bool holds_control_code(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kTops = 0x8080808080808080;
  std::size_t pos = 0;
  for (; pos + 8 <= text.size(); pos += 8) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, text.data() + pos, 8);
    const std::uint64_t below = (eight - kOnes * 0x20) & ~eight & kTops;
    const std::uint64_t del_bytes = eight ^ (kOnes * 0x7F);
    const std::uint64_t del = (del_bytes - kOnes) & ~del_bytes & kTops;
    if ((below | del) != 0) return true;
  }
  for (; pos < text.size(); ++pos) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// Bytes collected before they are written out to a device, a FIFO or
// standard output.
constexpr std::size_t kBufferSize = 16 * 1024;

}  // namespace

// The opened file or device, and the bytes not written out yet.
//
// A regular file is written over, not emptied first (emptying it would cost
// the freeing and the allocating again of its blocks). So that the earlier
// printout's tail does not stand after the new pages while the run goes on,
// the whole printout is held until the pages end and then goes out in one
// write, followed by the cut at its end. Until then the file holds the earlier printout, whole, sheet
// prompts and stop prompts included; a run killed outright (SIGKILL, a crash)
// between those two system calls is the one way to leave the new printout with
// the earlier one's tail after it. A file that was not there is as empty
// meanwhile. A device, a FIFO or a pipe gets the bytes in steps of the buffer,
// and each sheet whole as its form feed ends it, before the sheet prompt, so
// that the printer has it while the run waits.
struct RawPrinter::File {
  explicit File(console::OutputFile opened) : file(std::move(opened)), held_whole(file.written_over()) {}
  // What is still held is written out and a file written over is cut there;
  // a failure here cannot be reported, so the run ends the pages with
  // end_pages().
  ~File() {
    try {
      flush();
    } catch (...) {
    }
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  void write(std::string_view bytes) {
    buffer.append(bytes);
    if (!held_whole && buffer.size() >= kBufferSize) write_buffer();
  }

  // The sheet has ended: a printer reached through a device or a FIFO gets it
  // now.
  void end_sheet() {
    if (!file.regular()) write_buffer();
  }

  void flush() {
    write_buffer();
    if (const int error = file.end(); error != 0) fail(error);
  }

  void write_buffer() {
    if (buffer.empty()) return;
    // What could not be written is dropped: it is not tried again on the way out.
    const std::string bytes = std::move(buffer);
    buffer.clear();
    if (const int error = file.write_all(bytes); error != 0) {
      // The file holds the pages printed so far, and nothing after them.
      static_cast<void>(file.end());
      fail(error);
    }
  }

  [[noreturn]] void fail(int error) const {
    throw RunError(file.path() + ": cannot write to the printer: " + base::errno_text(error));
  }

  console::OutputFile file;
  const bool held_whole;  // a regular file written over: written out at the end only
  std::string buffer;
};

RawPrinter::RawPrinter(std::filesystem::path path, PrinterLineEnd line_end,
                       std::function<void(const std::string& path)> waiting_for_reader)
    : path_(std::move(path)), line_end_(line_end), waiting_for_reader_(std::move(waiting_for_reader)) {}

RawPrinter::RawPrinter(PrinterSink& sink, PrinterLineEnd line_end) : sink_(&sink), line_end_(line_end) {}

RawPrinter::~RawPrinter() = default;

void RawPrinter::begin_pages() {
  if (sink_) return;
  // A regular file is written over at the end and cut there (File), on the
  // way out of a failed run too. Opening it is a check of the run's
  // input: nothing has been printed yet.
  const std::string path = path_.string();
  auto opened = path == "-" ? console::OutputFile::standard_output() : console::OutputFile::open(path, 0, "printer", waiting_for_reader_);
  file_ = std::make_unique<File>(std::move(opened).or_throw<InputError>());
}

void RawPrinter::send_raw(std::string_view bytes) { write_out(bytes); }

void RawPrinter::print_line(std::string_view text, int column) {
  if (column > 1) write_out(std::string(static_cast<std::size_t>(column - 1), ' '));
  // A line is text only: a control code in it (a name's form feed or Esc)
  // would feed paper or set the printer's mode. The record's printer codes
  // are the printer's commands.
  auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
  if (!holds_control_code(text)) {
    write_out(text);
  } else {
    std::string shown(text);
    std::replace_if(shown.begin(), shown.end(), control, '?');
    write_out(shown);
  }
  write_out(line_end_ == PrinterLineEnd::kCrLf ? "\r\n" : "\n");
}

void RawPrinter::form_feed() {
  write_out("\f");
  if (file_) file_->end_sheet();
}

void RawPrinter::end_pages() {
  if (file_) file_->flush();
}

void RawPrinter::write_out(std::string_view bytes) {
  if (sink_) {
    sink_->write(bytes);
    return;
  }
  file_->write(bytes);
}

}  // namespace affinity
