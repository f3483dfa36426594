#include "affinity/raw_printer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "affinity/errors.h"

namespace affinity {

namespace console {
namespace {

// A short printout: start codes, two lines, a form feed, end codes.
void print_sample(RawPrinter& printer) {
  printer.send_raw(std::string("\x1B@\x00\xFF", 4));
  printer.print_line("abc", 1);
  printer.print_line("\xC9\xCD x", 4);
  printer.print_line("", 1);
  printer.form_feed();
  printer.send_raw("");
  printer.send_raw("\x1B" "E");
}

// A line's control codes print as "?"; the printer codes go out as they are.
TEST(RawPrinterTest, ALinesControlCodesPrintAsQuestionMarks) {
  struct Case {
    std::string text;
    std::string printed;
  };
  const Case cases[] = {
      {"ANN\f\x1B" "E\x1B(s24H", "ANN??E?(s24H"},
      {std::string("\x00\x01\x07\x08\x09\x0A\x0D\x1A\x1F", 9), "?????????"},
      {"a\x7F" "b", "a?b"},
      {"\x20\x7E\x80\xC9\xFF", "\x20\x7E\x80\xC9\xFF"},
      // Lines longer than eight bytes: codes in every place, and none among
      // the bytes on either side of the control ranges.
      {"\x20\x7E\x80\xC9\xFF\x21\x7E\x20\x80\xFF\xA0\x7E\x20\x20\x41\x42",
       "\x20\x7E\x80\xC9\xFF\x21\x7E\x20\x80\xFF\xA0\x7E\x20\x20\x41\x42"},
      {"abcdefg\x7F" "hijklmn\x1F" "z", "abcdefg?hijklmn?z"},
      {"\x80\x80\x80\x80\x80\x80\x80\x80\x01\x80\x80\x80\x80\x80\x80\x80",
       "\x80\x80\x80\x80\x80\x80\x80\x80?\x80\x80\x80\x80\x80\x80\x80"},
      {"        \x7F       ", "        ?       "},
  };
  for (const Case& c : cases) {
    std::string memory;
    StringSink sink(memory);
    RawPrinter printer(sink, PrinterLineEnd::kLf);
    printer.begin_pages();
    printer.send_raw(c.text);
    printer.print_line(c.text, 3);
    EXPECT_EQ(c.text + "  " + c.printed + "\n", memory) << c.printed;
  }
}

TEST(RawPrinterTest, BytesGoOutUnchangedWithTheChosenLineEnd) {
  const std::string codes("\x1B@\x00\xFF", 4);
  struct Case {
    const char* name;
    PrinterLineEnd line_end;
    std::string want;
  };
  const Case cases[] = {
      {"crlf", PrinterLineEnd::kCrLf, codes + "abc\r\n   \xC9\xCD x\r\n\r\n\f\x1B" "E"},
      {"lf", PrinterLineEnd::kLf, codes + "abc\n   \xC9\xCD x\n\n\f\x1B" "E"},
  };
  for (const Case& c : cases) {
    std::string memory;
    StringSink sink(memory);
    RawPrinter printer(sink, c.line_end);
    printer.begin_pages();
    print_sample(printer);
    EXPECT_EQ(c.want, memory) << c.name;

    // The same bytes reach a file, once the pages end.
    const std::string path = ::testing::TempDir() + "printer_" + c.name + "_" + std::to_string(::getpid());
    {
      RawPrinter file_printer(path, c.line_end);
      file_printer.begin_pages();
      print_sample(file_printer);
      file_printer.end_pages();
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(c.want, got.str()) << c.name;
    std::remove(path.c_str());
  }
}

TEST(RawPrinterTest, AFileIsWrittenOverAndEndsWhereThePrintoutEnds) {
  // 39 500 bytes: more than the printer holds back, so written in steps.
  const std::string line(78, 'p');
  std::string want;
  for (int i = 0; i < 500; ++i) want += line + "\n";
  struct Case {
    const char* name;
    std::size_t earlier_size;  // of an earlier content; npos: no file
    bool flushed;              // else destroyed without end_pages(), as a failed run leaves it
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
      RawPrinter printer(path, PrinterLineEnd::kLf);
      printer.begin_pages();
      for (int i = 0; i < 500; ++i) printer.print_line(line, 1);
      if (c.flushed) printer.end_pages();
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(want.size(), got.str().size()) << c.name;
    EXPECT_EQ(want, got.str()) << c.name;
    std::remove(path.c_str());
  }

  // A device is written as it is: it has no end to cut.
  RawPrinter device("/dev/null", PrinterLineEnd::kLf);
  device.begin_pages();
  device.print_line(line, 1);
  EXPECT_NO_THROW(device.end_pages());
}

TEST(RawPrinterTest, FailuresNameThePath) {
  try {
    RawPrinter missing("/nonexistent-dir/lp0", PrinterLineEnd::kCrLf);
    missing.begin_pages();
    ADD_FAILURE() << "opened a path in a missing folder";
  } catch (const InputError& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("/nonexistent-dir/lp0: ")) << e.what();
  }

  // A write failure shows at the end of the pages ...
  RawPrinter printer("/dev/full", PrinterLineEnd::kCrLf);
  printer.begin_pages();
  printer.print_line("one line", 1);
  try {
    printer.end_pages();
    ADD_FAILURE() << "the end of the pages to /dev/full succeeded";
  } catch (const RunError& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("/dev/full: ")) << e.what();
  }

  // ... or when the buffer fills, before it.
  RawPrinter filling("/dev/full", PrinterLineEnd::kLf);
  filling.begin_pages();
  EXPECT_THROW(
      for (int i = 0; i < 100000; ++i) filling.print_line(std::string(70, 'x'), 1), RunError);
}

}  // namespace
}  // namespace console

}  // namespace affinity
