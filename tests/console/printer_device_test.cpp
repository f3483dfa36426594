#include "console/printer_device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "affinity/errors.h"

namespace affinity {

namespace console {
namespace {

// A short printout: start codes, two lines, a form feed, end codes.
void print_sample(console::PrinterDevice& printer) {
  printer.send_raw(std::string("\x1B@\x00\xFF", 4));
  printer.print_line("abc");
  printer.print_line("\xC9\xCD x", 4);
  printer.print_line("", 1);
  printer.form_feed();
  printer.send_raw("");
  printer.send_raw("\x1B" "E");
}

TEST(PrinterDeviceTest, BytesGoOutUnchangedWithTheChosenLineEnd) {
  const std::string codes("\x1B@\x00\xFF", 4);
  struct Case {
    const char* name;
    LineEnd line_end;
    std::string want;
  };
  const Case cases[] = {
      {"crlf", LineEnd::kCrLf, codes + "abc\r\n   \xC9\xCD x\r\n\r\n\f\x1B" "E"},
      {"lf", LineEnd::kLf, codes + "abc\n   \xC9\xCD x\n\n\f\x1B" "E"},
  };
  for (const Case& c : cases) {
    std::string memory;
    console::PrinterDevice printer(memory, c.line_end);
    print_sample(printer);
    EXPECT_EQ(c.want, memory) << c.name;

    // The same bytes reach a file, once flushed.
    const std::string path = ::testing::TempDir() + "printer_" + c.name + "_" + std::to_string(::getpid());
    {
      auto file_printer = PrinterDevice::open(path, c.line_end);
      print_sample(*file_printer);
      file_printer->flush();
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(c.want, got.str()) << c.name;
    std::remove(path.c_str());
  }
}

TEST(PrinterDeviceTest, AFileIsWrittenOverAndEndsWhereThePrintoutEnds) {
  // 39 500 bytes: more than the printer holds back, so written in steps.
  const std::string line(78, 'p');
  std::string want;
  for (int i = 0; i < 500; ++i) want += line + "\n";
  struct Case {
    const char* name;
    std::size_t earlier_size;  // of an earlier content; npos: no file
    bool flushed;              // else destroyed without a flush, as a failed run leaves it
  };
  constexpr std::size_t kNone = std::string::npos;
  const Case cases[] = {
      {"a new file", kNone, true},
      {"a longer earlier file", 100000, true},
      {"an earlier file as long", 39500, true},
      {"a shorter earlier file", 100, true},
      {"a longer earlier file, not flushed", 100000, false},
  };
  for (const Case& c : cases) {
    const std::string path = ::testing::TempDir() + "printer_over_" + std::to_string(::getpid());
    std::remove(path.c_str());
    if (c.earlier_size != kNone) {
      std::ofstream(path, std::ios::binary) << std::string(c.earlier_size, 'o');
    }
    {
      auto printer = PrinterDevice::open(path, LineEnd::kLf);
      for (int i = 0; i < 500; ++i) printer->print_line(line);
      if (c.flushed) printer->flush();
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(want.size(), got.str().size()) << c.name;
    EXPECT_EQ(want, got.str()) << c.name;
    std::remove(path.c_str());
  }

  // A device is written as it is: it has no end to cut.
  auto device = PrinterDevice::open("/dev/null", LineEnd::kLf);
  device->print_line(line);
  EXPECT_NO_THROW(device->flush());
}

TEST(PrinterDeviceTest, FailuresNameThePath) {
  try {
    PrinterDevice::open("/nonexistent-dir/lp0", LineEnd::kCrLf);
    ADD_FAILURE() << "opened a path in a missing folder";
  } catch (const RunError& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("/nonexistent-dir/lp0: ")) << e.what();
  }

  // A write failure shows at flush ...
  auto printer = PrinterDevice::open("/dev/full", LineEnd::kCrLf);
  printer->print_line("one line");
  try {
    printer->flush();
    ADD_FAILURE() << "flush to /dev/full succeeded";
  } catch (const RunError& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("/dev/full: ")) << e.what();
  }

  // ... or when the buffer fills, without a flush.
  auto filling = PrinterDevice::open("/dev/full", LineEnd::kLf);
  EXPECT_THROW(
      for (int i = 0; i < 100000; ++i) filling->print_line(std::string(70, 'x')), RunError);
}

}  // namespace
}  // namespace console

}  // namespace affinity
