/*
 * Checks how parse_printer_target turns the text of a printer option and an optional format into a
 * PrinterTarget. One table covers the accepted texts and compares each field of the result and its
 * label; a second test lists texts that must throw InputError. No file or queue is opened here,
 * the results are only compared.
 */
#include "printing/printing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "affinity/errors.h"

namespace affinity {

namespace printing {
namespace {

using Kind = PrinterTarget::Kind;

TEST(PrinterTarget, TextAndFormatGiveTheTarget) {
  struct Case {
    const char* text;
    // nullopt means that no format was asked for, so the target decides.
    std::optional<std::string> format;
    Kind kind;
    const char* path;
    const char* queue;
    const char* instance;
    PrintFormat expected_format;
    const char* label;
  };
  // A path gives raw pages unless it ends in .pdf in any case, while a cups target gives PDF; a
  // format that is asked for wins over both. "file:" is taken off once, so "file:file:x" keeps
  // "file:x", and the label leaves it out too. "cups" counts only alone or before a colon, which
  // makes "cupsfile.txt" a path.
  const Case kCases[] = {
      {"/dev/lp0", std::nullopt, Kind::kPath, "/dev/lp0", "", "", PrintFormat::kRaw, "/dev/lp0"},
      {"report.pdf", std::nullopt, Kind::kPath, "report.pdf", "", "", PrintFormat::kPdf, "report.pdf"},
      {"REPORT.Pdf", std::nullopt, Kind::kPath, "REPORT.Pdf", "", "", PrintFormat::kPdf, "REPORT.Pdf"},
      {".pdf", std::nullopt, Kind::kPath, ".pdf", "", "", PrintFormat::kPdf, ".pdf"},
      {"pdf", std::nullopt, Kind::kPath, "pdf", "", "", PrintFormat::kRaw, "pdf"},
      {"report.pdf", "raw", Kind::kPath, "report.pdf", "", "", PrintFormat::kRaw, "report.pdf"},
      {"out.prn", "pdf", Kind::kPath, "out.prn", "", "", PrintFormat::kPdf, "out.prn"},
      {"file:cups", std::nullopt, Kind::kPath, "cups", "", "", PrintFormat::kRaw, "cups"},
      {"file:cups:office.pdf", std::nullopt, Kind::kPath, "cups:office.pdf", "", "", PrintFormat::kPdf,
       "cups:office.pdf"},
      {"file:file:x", std::nullopt, Kind::kPath, "file:x", "", "", PrintFormat::kRaw, "file:x"},
      {"cupsfile.txt", std::nullopt, Kind::kPath, "cupsfile.txt", "", "", PrintFormat::kRaw, "cupsfile.txt"},
      {"cups", std::nullopt, Kind::kCups, "", "", "", PrintFormat::kPdf, "cups"},
      {"cups", "raw", Kind::kCups, "", "", "", PrintFormat::kRaw, "cups"},
      {"cups:office", std::nullopt, Kind::kCups, "", "office", "", PrintFormat::kPdf, "cups:office"},
      {"cups:office/duplex", "raw", Kind::kCups, "", "office", "duplex", PrintFormat::kRaw, "cups:office/duplex"},
  };
  for (const Case& c : kCases) {
    const PrinterTarget target = parse_printer_target(c.text, c.format);
    EXPECT_EQ(c.kind, target.kind) << c.text;
    EXPECT_EQ(c.path, target.path) << c.text;
    EXPECT_EQ(c.queue, target.queue) << c.text;
    EXPECT_EQ(c.instance, target.instance) << c.text;
    EXPECT_EQ(c.expected_format, target.format) << c.text;
    EXPECT_EQ(c.label, target.label()) << c.text;
  }
}

TEST(PrinterTarget, TargetsWithNothingToPrintToAreInputErrors) {
  // Each text lacks a part it needs. "cups:/x" has an instance but no queue, and "cups:office/"
  // promises an instance after the slash and gives none.
  for (const char* text : {"", "file:", "cups:", "cups:/x", "cups:office/"}) {
    EXPECT_THROW(printing::parse_printer_target(text, std::nullopt), InputError) << text;
  }
}

}  // namespace
}  // namespace printing

}  // namespace affinity
