// The printed report as a PDF file, as a user makes it: `affinity report
// RECORD --printer report.pdf`, read back with poppler-utils.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "support/pdf_tools.h"
#include "support/program.h"

namespace {

using testing_support::read_file;
using testing_support::run_affinity;
using testing_support::run_program;
using testing_support::sample_record_with;
using testing_support::TempDir;
using Json = nlohmann::ordered_json;

// Passed as --today, so that what the report says about today stays the same on every run; the
// byte comparison with the golden file rests on it.
constexpr const char* kToday = "06-15-2026";
// In the form NAME=value that run_program takes for the environment. It fixes the creation date in
// the PDF, which would otherwise differ between two runs and break the golden file.
const char kEpoch[] = "SOURCE_DATE_EPOCH=1700000000";

// The record's printer settings for these tests. The codes are control characters below 128, so
// each is a single byte in UTF-8 and the strings can be compared with the raw printout as they
// stand. The end codes begin with a form feed of their own, which raw_pages must not take for the
// end of a page.
const Json kPrinted = {{"output_device", "P"},
                       {"caller_state", "S"},
                       {"printer_start_codes", "\u001b@\u001bl\u0005"},
                       {"printer_end_codes", "\u000c\u001b@"}};

// Counts line ends, so a last line without "\n" is not counted. A result of 1 for an error output
// therefore means exactly one finished line.
int count_lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Runs the program with no keys and the fixed day, then the caller's options. An environment given
// by the caller replaces the default one, so passing {} runs without kEpoch.
testing_support::ProgramResult report(const std::string& record, const std::vector<std::string>& more,
                                      const std::vector<std::string>& environment = {kEpoch}) {
  std::vector<std::string> args = {"report", record, "--keys", "", "--today", kToday};
  args.insert(args.end(), more.begin(), more.end());
  return run_program(AFFINITY_EXE, args, environment);
}

// The raw printout cut at its form feeds: each page's lines as Unicode. The
// printer codes are left out (the start codes begin the first page, the end
// codes follow the last form feed).
std::vector<std::vector<std::string>> raw_pages(const std::string& printout) {
  const std::string start_codes = kPrinted["printer_start_codes"];
  const std::string end_codes = kPrinted["printer_end_codes"];
  // EXPECT and not ASSERT, because gtest's fatal checks can stand only in functions that return
  // void.
  EXPECT_TRUE(printout.starts_with(start_codes) && printout.ends_with(end_codes));
  // Takes off the end codes together with their form feed. What is left must end with the form
  // feed of the last page, or the check after the loop fails.
  std::string text = printout.substr(start_codes.size(), printout.size() - start_codes.size() - end_codes.size());
  std::vector<std::vector<std::string>> pages;
  // The page just read is erased together with its form feed at the end of each pass, so the
  // search starts at the front again and the loop ends when no form feed is left.
  for (std::size_t at = text.find('\f'); at != std::string::npos; at = text.find('\f')) {
    // Each line's bytes as their glyphs, as the page shows them.
    std::string page;
    const std::string bytes = text.substr(0, at);
    for (std::size_t from = 0; from < bytes.size();) {
      // A last line without CR LF runs to the end of the page. For "AB\r\nCD" the first line ends
      // at 2 and the next starts at 4; then nothing is found, end becomes 6 and from becomes 8,
      // which is past the size and stops the loop.
      std::size_t end = bytes.find("\r\n", from);
      if (end == std::string::npos) end = bytes.size();
      // CR LF is cut off before the conversion, since code page 437 has glyphs for the bytes 13
      // and 10 too and they would turn up as characters in the line.
      page += base::cp437_glyphs_to_utf8(bytes.substr(from, end - from)) + "\n";
      from = end + 2;
    }
    // The PDF text goes through the same text_lines, so both sides of the comparison are split by
    // the same rule.
    pages.push_back(testing_support::text_lines(page));
    text.erase(0, at + 1);
  }
  // Text after the last form feed would belong to a page that was never ended, and would be
  // missing from the result without a word.
  EXPECT_EQ("", text);
  return pages;
}

// FOLDER/ in an argument stands for the test's folder.
std::vector<std::string> in_folder(std::vector<std::string> args, const TempDir& dir) {
  for (std::string& arg : args) {
    // Only the six letters are replaced and the slash stays: with the folder /tmp/t,
    // "file:FOLDER/cups:x.pdf" becomes "file:/tmp/t/cups:x.pdf". The arguments come in by value,
    // so the case tables keep their placeholder.
    if (const auto at = arg.find("FOLDER/"); at != std::string::npos) arg.replace(at, 6, dir.path().string());
  }
  return args;
}

// Prints one record twice, raw and as PDF, and takes the raw printout as the expected text of the
// PDF.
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
    // Pages are counted from 0 in the vector and from 1 in the PDF, so pages[0] is compared with
    // page 1.
    EXPECT_EQ(pages[page], testing_support::text_lines(testing_support::pdf_page_text(
                               dir / "report.pdf", static_cast<int>(page) + 1)))
        << "page " << page + 1;
  }
  const std::string fonts = testing_support::pdf_fonts(dir / "report.pdf");
  // The plus sign comes from the PDF naming of embedded subsets, where a tag stands in front of
  // the font name. Finding it shows that the font travels inside the file.
  EXPECT_NE(std::string::npos, fonts.find("+DejaVuSansMono")) << fonts;
  // pdffonts prints two heading lines before its list, so three lines mean one font.
  EXPECT_EQ(3, count_lines(fonts)) << "one font: " << fonts;
}

TEST(PdfReport, WithSourceDateEpochTheSamplesPdfIsTheGoldenFile) {
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  const auto r = report(record, {"--printer", (dir / "report.pdf").string(), "--paper", "a4"});
  ASSERT_EQ(0, r.status) << r.err;
  const std::string golden = read_file(std::string(AFFINITY_SOURCE_DIR) + "/tests/print/golden/sample_printed.pdf");
  // Compared inside EXPECT_TRUE, so that a difference prints the command for a new golden file and
  // not the bytes of two PDFs.
  EXPECT_TRUE(golden == read_file(dir / "report.pdf"))
      << "regenerate with: SOURCE_DATE_EPOCH=1700000000 affinity report <record> --printer FILE.pdf --paper a4 "
         "--keys '' --today "
      << kToday;
  // The number of seconds in kEpoch, read back as UTC.
  EXPECT_EQ("2023-11-14T22:13:20Z", testing_support::pdf_info(dir / "report.pdf", "CreationDate"));
}

TEST(PdfReport, EscThenEndGivesTheFinishedSheet) {
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  // Calls the program directly, since report() already passes an empty --keys.
  const auto r = run_affinity(
      {"report", record, "--printer", (dir / "report.pdf").string(), "--keys", "ESC@10 END", "--today", kToday});
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ("printed 1 page to " + (dir / "report.pdf").string() + "\n", r.err);
  EXPECT_EQ("1", testing_support::pdf_info(dir / "report.pdf", "Pages"));
  const auto lines = testing_support::text_lines(testing_support::pdf_page_text(dir / "report.pdf", 1));
  // Must stop the test here, because back() on an empty vector is undefined.
  ASSERT_FALSE(lines.empty());
  // The page number is on the last line, so the sheet was completed down to its foot although the
  // report was broken off.
  EXPECT_NE(std::string::npos, lines.back().find("- 1 -"));
  // The program writes the outcome back into the record file, which is why it is read again after
  // the run.
  EXPECT_EQ(1, Json::parse(read_file(record))["abandoned"]);
}

// Targets and formats on the command line, and what they make.
TEST(PdfReport, TheTargetAndFormatDecideWhatIsWritten) {
  struct Case {
    const char* name;
    // FOLDER/ is still in these arguments; in_folder replaces it once the folder of the case
    // exists.
    std::vector<std::string> args;
    const char* file;               // what is written, in the folder
    bool pdf;
  };
  // Without --printer-format the ending of the name decides, in upper or lower case; with it the
  // ending has no say. After "file:" the rest is a path, even with "cups:" in the file name.
  const Case kCases[] = {
      {"a .pdf file", {"--printer", "FOLDER/out.pdf"}, "out.pdf", true},
      {"upper-case .PDF", {"--printer", "FOLDER/OUT.PDF"}, "OUT.PDF", true},
      {"any other name is raw", {"--printer", "FOLDER/out.prn"}, "out.prn", false},
      {"raw asked for", {"--printer", "FOLDER/out.pdf", "--printer-format", "raw"}, "out.pdf", false},
      {"pdf asked for", {"--printer", "FOLDER/out.prn", "--printer-format", "pdf"}, "out.prn", true},
      {"file: in front of a path", {"--printer", "file:FOLDER/cups:x.pdf"}, "cups:x.pdf", true},
  };
  for (const Case& c : kCases) {
    // A new folder for each case, since out.pdf and out.prn are each written by more than one case
    // and an old file could pass for a new one.
    TempDir dir;
    const std::string record = sample_record_with(dir, kPrinted);
    const auto r = report(record, in_folder(c.args, dir));
    ASSERT_EQ(0, r.status) << c.name << ": " << r.err;
    const std::string written = read_file(dir / c.file);
    EXPECT_EQ(c.pdf, written.starts_with("%PDF-")) << c.name;
    // The start codes of kPrinted again, as bytes. Together with the check above, a file must be
    // one of the two formats and cannot pass as neither.
    EXPECT_EQ(!c.pdf, written.starts_with("\x1b@\x1bl\x05")) << c.name;
  }
}

// Start-up errors: one line, status 2, nothing written, the record untouched.
TEST(PdfReport, BadPrinterOptionsAreOneLineBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // Only a part of the message, looked up with find.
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
    // The whole file as text, so that even a change in spacing or key order would show up after
    // the run.
    const std::string before = read_file(record);
    // A font setup that has no fonts at all.
    testing_support::write_file(dir / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" +
                                                        (dir / "cache").string() + "</cachedir></fontconfig>\n");
    // The environment needs its folder filled in as well, for FONTCONFIG_FILE. fonts.conf is
    // written in each case, but only the last one points to it.
    const auto r = report(record, in_folder(c.args, dir), in_folder(c.environment, dir));
    EXPECT_EQ(2, r.status) << c.name << ": " << r.err;
    EXPECT_EQ(1, count_lines(r.err)) << c.name << ": " << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.says)) << c.name << ": " << r.err;
    // Both names are checked in each case, whichever target it gives.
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
  // On Linux /dev/full opens normally and fails each write as if the disk were full. Its name has
  // no .pdf ending, so the format has to be asked for. The status is 1 here, while the start-up
  // errors above give 2.
  const auto r = report(record, {"--printer", "/dev/full", "--printer-format", "pdf"});
  EXPECT_EQ(1, r.status) << r.err;
  EXPECT_EQ(1, count_lines(r.err)) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("/dev/full")) << r.err;
  EXPECT_EQ(before, read_file(record));
}

}  // namespace
