// The printed report as a PDF file, as a user makes it: `affinity report
// RECORD --printer report.pdf`, read back with poppler-utils.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/print_fixture.h"
#include "support/pdf_tools.h"
#include "support/program.h"

namespace affinity {

namespace {

using namespace print_testing;
using testing_support::read_file;
using testing_support::run_affinity;
using testing_support::sample_record_with;
using testing_support::TempDir;

TEST(PdfReport, TheSampleReadsBackPageByPageAsItsRawPrintout) {
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  const auto raw = report(record, {"--printer", (dir / "report.prn").string()});
  ASSERT_EQ(0, raw.status) << raw.err;
  EXPECT_EQ("printed 5 pages to " + (dir / "report.prn").string() + "\n", raw.err);

  const auto pdf = report(record, {"--printer", (dir / "report.pdf").string(), "--paper", "letter"});
  ASSERT_EQ(0, pdf.status) << pdf.err;
  EXPECT_EQ("printed 5 pages to " + (dir / "report.pdf").string() + "\n", pdf.err);

  const auto pages = raw_pages(read_file(dir / "report.prn"));
  ASSERT_EQ(5u, pages.size());
  EXPECT_EQ("5", testing_support::pdf_info(dir / "report.pdf", "Pages"));
  EXPECT_EQ("612 x 792 pts (letter)", testing_support::pdf_info(dir / "report.pdf", "Page size"));
  EXPECT_EQ("Affinity: Margaret and Ben", testing_support::pdf_info(dir / "report.pdf", "Title"));
  for (std::size_t page = 0; page < pages.size(); ++page) {
    EXPECT_EQ(pages[page], testing_support::text_lines(testing_support::pdf_page_text(
                               dir / "report.pdf", static_cast<int>(page) + 1)))
        << "page " << page + 1;
  }
  const std::string fonts = testing_support::pdf_fonts(dir / "report.pdf");
  EXPECT_NE(std::string::npos, fonts.find("+DejaVuSansMono")) << fonts;
  EXPECT_EQ(3, count_lines(fonts)) << "one font: " << fonts;
}

TEST(PdfReport, WithSourceDateEpochTheSamplesPdfIsTheGoldenFile) {
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  const auto r = report(record, {"--printer", (dir / "report.pdf").string(), "--paper", "a4"});
  ASSERT_EQ(0, r.status) << r.err;
  const std::string golden = read_file(std::string(AFFINITY_SOURCE_DIR) + "/tests/pdf/golden/sample_printed.pdf");
  EXPECT_TRUE(golden == read_file(dir / "report.pdf"))
      << "regenerate with: SOURCE_DATE_EPOCH=1700000000 affinity report <record> --printer FILE.pdf --paper a4 "
         "--keys '' --today "
      << kToday;
  EXPECT_EQ("2023-11-14T22:13:20Z", testing_support::pdf_info(dir / "report.pdf", "CreationDate"));
}

TEST(PdfReport, EscThenEndGivesTheFinishedSheet) {
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  const auto r = run_affinity(
      {"report", record, "--printer", (dir / "report.pdf").string(), "--keys", "ESC@10 END", "--today", kToday});
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ("printed 1 page to " + (dir / "report.pdf").string() + "\n", r.err);
  EXPECT_EQ("1", testing_support::pdf_info(dir / "report.pdf", "Pages"));
  const auto lines = testing_support::text_lines(testing_support::pdf_page_text(dir / "report.pdf", 1));
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(std::string::npos, lines.back().find("- 1 -"));
  EXPECT_EQ(1, Json::parse(read_file(record))["abandoned"]);
}

// Targets and formats on the command line, and what they make.
TEST(PdfReport, TheTargetAndFormatDecideWhatIsWritten) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* file;               // what is written, in the folder
    bool pdf;
  };
  const Case kCases[] = {
      {"a .pdf file", {"--printer", "FOLDER/out.pdf"}, "out.pdf", true},
      {"upper-case .PDF", {"--printer", "FOLDER/OUT.PDF"}, "OUT.PDF", true},
      {"any other name is raw", {"--printer", "FOLDER/out.prn"}, "out.prn", false},
      {"raw asked for", {"--printer", "FOLDER/out.pdf", "--printer-format", "raw"}, "out.pdf", false},
      {"pdf asked for", {"--printer", "FOLDER/out.prn", "--printer-format", "pdf"}, "out.prn", true},
      {"file: in front of a path", {"--printer", "file:FOLDER/cups:x.pdf"}, "cups:x.pdf", true},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const std::string record = sample_record_with(dir, kPrinted);
    const auto r = report(record, in_folder(c.args, dir));
    ASSERT_EQ(0, r.status) << c.name << ": " << r.err;
    const std::string written = read_file(dir / c.file);
    EXPECT_EQ(c.pdf, written.starts_with("%PDF-")) << c.name;
    EXPECT_EQ(!c.pdf, written.starts_with("\x1b@\x1bl\x05")) << c.name;
  }
}

// Start-up errors: one line, status 2, nothing written, the record untouched.
TEST(PdfReport, BadPrinterOptionsAreOneLineBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* says;
    std::vector<std::string> environment;
  };
  const Case kCases[] = {
      {"unknown paper", {"--printer", "FOLDER/out.pdf", "--paper", "napkin"}, "--paper napkin: no such paper size", {}},
      {"paper for raw pages", {"--printer", "FOLDER/out.prn", "--paper", "a4"}, "only PDF pages have a paper size", {}},
      {"no queue after cups:", {"--printer", "cups:"}, "give a queue", {}},
      {"no instance after the slash", {"--printer", "cups:office/"}, "give a queue", {}},
      {"no file after file:", {"--printer", "file:"}, "no file named", {}},
      {"no folder for the PDF", {"--printer", "FOLDER/missing/out.pdf"}, "missing/out.pdf: cannot be written", {}},
      {"a bad SOURCE_DATE_EPOCH", {"--printer", "FOLDER/out.pdf"}, "SOURCE_DATE_EPOCH soon", {"SOURCE_DATE_EPOCH=soon"}},
      {"no DejaVu Sans Mono",
       {"--printer", "FOLDER/out.pdf"},
       "DejaVu Sans Mono is not installed",
       {"FONTCONFIG_FILE=FOLDER/fonts.conf"}},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const std::string record = sample_record_with(dir, kPrinted);
    const std::string before = read_file(record);
    // A font setup that has no fonts at all.
    testing_support::write_file(dir / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" +
                                                        (dir / "cache").string() + "</cachedir></fontconfig>\n");
    const auto r = report(record, in_folder(c.args, dir), in_folder(c.environment, dir));
    EXPECT_EQ(2, r.status) << c.name << ": " << r.err;
    EXPECT_EQ(1, count_lines(r.err)) << c.name << ": " << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.says)) << c.name << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf")) << c.name;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.prn")) << c.name;
    EXPECT_EQ(before, read_file(record)) << c.name;
  }
}

// cairo's own file writer reports success on a full disk; the document is
// written by the program and its failure is reported.
TEST(PdfReport, AFullDeviceIsOneLineWithStatusOne) {
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  const std::string before = read_file(record);
  const auto r = report(record, {"--printer", "/dev/full", "--printer-format", "pdf"});
  EXPECT_EQ(1, r.status) << r.err;
  EXPECT_EQ(1, count_lines(r.err)) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("/dev/full")) << r.err;
  EXPECT_EQ(before, read_file(record));
}

}  // namespace

}  // namespace affinity
