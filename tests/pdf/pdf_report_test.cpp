// The printed report as a PDF file, as a user makes it: `affinity report
// RECORD --printer report.pdf`, read back with poppler-utils.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <optional>

#include <string>
#include <vector>

#include "pdf/pdf_device.h"
#include "support/print_fixture.h"
#include "support/pdf_tools.h"
#include "support/program.h"

namespace affinity {

namespace {

using namespace print_testing;
using testing_support::run_affinity;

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
  // The catalog names the document's language: en, or --lang's.
  EXPECT_NE(std::string::npos, read_file(dir / "report.pdf").find("/Type /Catalog\n   /Lang (en)\n"));
  const auto german = report(record, {"--printer", (dir / "de.pdf").string(), "--lang", "de"});
  ASSERT_EQ(0, german.status) << german.err;
  EXPECT_NE(std::string::npos, read_file(dir / "de.pdf").find("/Type /Catalog\n   /Lang (de)\n"));
  EXPECT_EQ("5", testing_support::pdf_info(dir / "de.pdf", "Pages"));
}

constexpr double kTenMm = 72 / 25.4 * 10;

// The sample's chapters and its personal data page, as the outline names them.
const std::vector<std::string> kSampleOutline = {
    "INTRODUCTION",        "EMOTIONAL HARMONY",     "WAYS OF THINKING", "DAILY LIFE TOGETHER",
    "WORK AND AMBITION",   "TALKING AND LISTENING", "OLD LESSONS, NEW CHANCES", "SHARED PURPOSE",
    "PERSONAL DATA"};

// On A4 and Letter, with the sample's top margin and a larger one (pages
// longer than the page length): every mark of every sheet at least 10 mm
// inside each edge, one type size for all, each footer at the same height;
// the outline lists every chapter and the personal data page, each opening
// the sheet it is on; the metadata name the pair and the program.
TEST(PdfReport, EverySheetKeepsItsMarginsItsTypeSizeAndItsFooterHeight) {
  struct Case {
    const char* paper;
    const char* top_margin;
  };
  const Case kCases[] = {{"a4", "4"}, {"letter", "4"}, {"a4", "8"}, {"letter", "8"}};
  const auto version = run_affinity({"--version"});
  ASSERT_EQ(0, version.status);
  for (const Case& c : kCases) {
    const std::string name = std::string(c.paper) + ", top margin " + c.top_margin;
    TempDir dir;
    Json changes = kPrinted;
    changes["top_margin"] = c.top_margin;
    const std::string record = sample_record_with(dir, changes);
    const auto pdf = dir / "report.pdf";
    const auto r = report(record, {"--printer", pdf.string(), "--paper", c.paper});
    ASSERT_EQ(0, r.status) << name << ": " << r.err;
    const auto pages = testing_support::pdf_words(pdf);
    ASSERT_EQ(5u, pages.size()) << name;
    std::optional<double> footer_y, size;
    for (std::size_t sheet = 0; sheet < pages.size(); ++sheet) {
      const std::string where = name + ", sheet " + std::to_string(sheet + 1);
      const auto& page = pages[sheet];
      const auto ink = testing_support::pdf_ink_box(pdf, static_cast<int>(sheet) + 1);
      EXPECT_GE(ink.left, kTenMm) << where;
      EXPECT_GE(ink.top, kTenMm) << where;
      EXPECT_LE(ink.right, page.width - kTenMm) << where;
      EXPECT_LE(ink.bottom, page.height - kTenMm) << where;
      // The footer "- N -" is the lowest line of its sheet.
      ASSERT_GE(page.words.size(), 3u) << where;
      const auto& number = page.words[page.words.size() - 2];
      EXPECT_EQ(std::to_string(sheet + 1), number.text) << where;
      for (const auto& word : page.words) {
        EXPECT_LE(word.y_min, number.y_min + 0.01) << where << ": " << word.text;
        if (!size) size = word.y_max - word.y_min;
        EXPECT_NEAR(*size, word.y_max - word.y_min, 0.01) << where << ": " << word.text;
      }
      if (!footer_y) footer_y = number.y_min;
      EXPECT_NEAR(*footer_y, number.y_min, 0.01) << where;
    }
    const auto outline = testing_support::pdf_outline(pdf);
    std::vector<std::string> titles;
    for (const auto& entry : outline) {
      titles.push_back(entry.title);
      // The heading is on the sheet the entry opens.
      const std::string text = testing_support::pdf_page_text(pdf, entry.page);
      const std::string heading = entry.title == "PERSONAL DATA" ? "P E R S O N A L   D A T A" : entry.title;
      EXPECT_NE(std::string::npos, text.find(heading)) << name << ": " << entry.title << " on " << entry.page;
    }
    EXPECT_EQ(kSampleOutline, titles) << name;
    EXPECT_EQ("Affinity: Margaret and Ben", testing_support::pdf_info(pdf, "Title")) << name;
    EXPECT_EQ("Compatibility report for Margaret and Ben", testing_support::pdf_info(pdf, "Subject")) << name;
    EXPECT_EQ(version.out.substr(0, version.out.find('\n')), testing_support::pdf_info(pdf, "Creator")) << name;
    EXPECT_EQ("yes", testing_support::pdf_info(pdf, "Tagged")) << name;
  }
}

// A record without a page length prints pages without their padding; its
// sheets hold 66 lines, as with a page length of 66.
TEST(PdfReport, ARecordWithoutAPageLengthGetsSixtySixLinesASheet) {
  auto pitch_of = [](const char* page_length) {
    TempDir dir;
    Json changes = kPrinted;
    changes["page_length"] = page_length;
    const std::string record = sample_record_with(dir, changes);
    const auto r = report(record, {"--printer", (dir / "report.pdf").string(), "--paper", "a4"});
    EXPECT_EQ(0, r.status) << page_length << ": " << r.err;
    const auto pages = testing_support::pdf_words(dir / "report.pdf");
    // The banner's first two lines follow each other.
    EXPECT_FALSE(pages.empty() || pages[0].words.size() < 2) << page_length;
    return pages.empty() || pages[0].words.size() < 2 ? 0.0 : pages[0].words[1].y_min - pages[0].words[0].y_min;
  };
  const double sixty_six = pitch_of("66");
  EXPECT_GT(sixty_six, 10.0);
  EXPECT_NEAR(sixty_six, pitch_of(""), 0.001);
  EXPECT_GT(sixty_six, pitch_of("80") + 1);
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
      {"a SOURCE_DATE_EPOCH before 1970", {"--printer", "FOLDER/out.pdf"}, "SOURCE_DATE_EPOCH -1", {"SOURCE_DATE_EPOCH=-1"}},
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

// A paper size setting of the system that names no size, or a size file that
// is a device or a FIFO, is one warning at start-up; the sheets take the next
// source's size. Both programs draw PDF files.
TEST(PdfReport, ABadSystemPaperSettingIsAWarningAndTheNextSourcesSize) {
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    const char* says;
  };
  const Case kCases[] = {
      {"PAPERCONF a device", {"PAPERCONF=/dev/zero"}, "PAPERCONF /dev/zero: not a regular file"},
      {"PAPERCONF a FIFO", {"PAPERCONF=FOLDER/fifo"}, "fifo: not a regular file"},
      {"PAPERSIZE unknown", {"PAPERSIZE=xyz"}, "PAPERSIZE \"xyz\" is not a paper size"},
      {"PAPERSIZE with a blank", {"PAPERSIZE=a4 "}, "PAPERSIZE \"a4 \" is not a paper size"},
      {"PAPERSIZE empty", {"PAPERSIZE="}, "PAPERSIZE \"\" is not a paper size"},
  };
  // What the system's own file (or the default) gives.
  pdf::PaperSources system;
  const pdf::PaperSize expected = pdf::system_paper(system).size;
  const std::filesystem::path programs = std::filesystem::path(AFFINITY_EXE).parent_path();
  for (const char* program : {"affinity", "affinity-print"}) {
    for (const Case& c : kCases) {
      const std::string name = std::string(program) + ", " + c.name;
      TempDir dir;
      ASSERT_EQ(0, ::mkfifo((dir / "fifo").c_str(), 0600));
      const std::string record = sample_record_with(dir, kPrinted);
      // The test's own paper settings removed, then the case's.
      std::vector<std::string> environment = {"PAPERSIZE", "PAPERCONF", kEpoch};
      for (const std::string& setting : in_folder(c.environment, dir)) environment.push_back(setting);
      const auto r = testing_support::run_program(
          (programs / program).string(),
          {"report", record, "--keys", "", "--today", kToday, "--printer", (dir / "out.pdf").string()}, environment);
      ASSERT_EQ(0, r.status) << name << ": " << r.err;
      EXPECT_EQ(2, count_lines(r.err)) << name << ": " << r.err;
      EXPECT_TRUE(r.err.starts_with("affinity: warning: ")) << name << ": " << r.err;
      EXPECT_NE(std::string::npos, r.err.find(c.says)) << name << ": " << r.err;
      EXPECT_NE(std::string::npos, r.err.find("the sheets are " + expected.name)) << name << ": " << r.err;
      EXPECT_EQ("5", testing_support::pdf_info(dir / "out.pdf", "Pages")) << name;
      EXPECT_NE(std::string::npos,
                testing_support::pdf_info(dir / "out.pdf", "Page size").find(std::to_string(std::lround(expected.width))))
          << name;
    }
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
