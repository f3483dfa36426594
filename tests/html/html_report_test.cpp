// The printed report as a web page, as a user makes it: `affinity report
// RECORD --printer report.html`. The browser's view of it is the browser
// test's (tests/html/browser_test.mjs).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/print_fixture.h"
#include "support/program.h"

namespace affinity {

namespace {

using namespace print_testing;
using testing_support::read_file;
using testing_support::sample_record_with;
using testing_support::TempDir;

TEST(HtmlReport, TheTargetAndOptionsDecideThePage) {
  // FOLDER in args and says stands for the case's temporary folder, which in_folder puts in before
  // the run.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* file;  // written in the folder; "-": standard output
    const char* says;  // the closing line, after "wrote the report to "
    std::vector<std::string> holds;
  };
  // The page count in the closing line stays at 5 in every case, so language, paper, title and
  // explanation must not alter how the report is paged. The format follows the file name's ending
  // in either case of letters; standard output has no name, so there html is asked for outright.
  const Case kCases[] = {
      {"a .html file", {"--printer", "FOLDER/out.html"}, "out.html", "FOLDER/out.html (5 pages)",
       {"<html lang=\"en\">", "<title>Affinity: Margaret and Ben</title>", "<h2>SHARED PURPOSE</h2>"}},
      {"upper-case .HTM", {"--printer", "FOLDER/OUT.HTM"}, "OUT.HTM", "FOLDER/OUT.HTM (5 pages)", {"<!DOCTYPE html>"}},
      {"html asked for, on standard output", {"--printer", "-", "--printer-format", "html"}, "-",
       "standard output (5 pages)", {"<!DOCTYPE html>"}},
      {"a language and a paper size", {"--printer", "FOLDER/out.html", "--lang", "pt-BR", "--paper", "letter"},
       "out.html", "FOLDER/out.html (5 pages)", {"<html lang=\"pt-BR\">", "size: 215.9mm 279.4mm"}},
      {"a title of the caller's", {"--printer", "FOLDER/out.html", "--title", "For Margaret & Ben"}, "out.html",
       "FOLDER/out.html (5 pages)", {"<title>For Margaret &amp; Ben</title>"}},
      {"with the explanation", {"--printer", "FOLDER/out.html", "--with-explanation"}, "out.html",
       "FOLDER/out.html (5 pages)", {"<details class=\"why\">", "The deciding rule: rule "}},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const std::string record = sample_record_with(dir, kPrinted);
    const auto r = report(record, in_folder(c.args, dir));
    // A failed run may have left no page to read, so the test stops here and shows the program's
    // message.
    ASSERT_EQ(0, r.status) << c.name << ": " << r.err;
    // The closing line goes to standard error, so that a page sent to standard output is not mixed
    // with it. The whole text is compared, which also rules out any further message.
    EXPECT_EQ("wrote the report to " + in_folder({c.says}, dir)[0] + "\n", r.err) << c.name;
    // The conversion to std::string makes this compare characters; two const char pointers would
    // be compared by address.
    const std::string page = std::string(c.file) == "-" ? r.out : read_file(dir / c.file);
    for (const std::string& part : c.holds) EXPECT_NE(std::string::npos, page.find(part)) << c.name << ": " << part;
    // These three hold for every case: whatever the options, neither printer codes nor the footer
    // of the paged printout may reach the page.
    EXPECT_EQ(std::string::npos, page.find("printer code")) << c.name;
    EXPECT_EQ(std::string::npos, page.find('\x1b')) << c.name << ": the printer codes stay out";
    EXPECT_EQ(std::string::npos, page.find("- 1 -")) << c.name << ": no footer";
  }
}

// Start-up errors: one line, status 2, nothing written, the record untouched.
TEST(HtmlReport, OptionsThatDoNotFitAreOneLineBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* says;
  };
  // Both language cases fail on the form of the tag: one holds characters no tag can have, the
  // other a part of nine letters where eight is the limit. The missing folder has to be noticed at
  // start-up too, before the report runs.
  const Case kCases[] = {
      {"the explanation in a raw printout", {"--printer", "FOLDER/out.prn", "--with-explanation"},
       "--with-explanation: only the web page"},
      {"a language for PDF pages", {"--printer", "FOLDER/out.pdf", "--lang", "de"}, "--lang de: only the web page"},
      {"no language tag", {"--printer", "FOLDER/out.html", "--lang", "en\"><script>"}, "not a language tag"},
      {"a part too long", {"--printer", "FOLDER/out.html", "--lang", "en-abcdefghi"}, "not a language tag"},
      {"a web page for a queue", {"--printer", "cups:office", "--printer-format", "html"}, "a web page goes to a file"},
      {"unknown paper", {"--printer", "FOLDER/out.html", "--paper", "napkin"}, "--paper napkin: no such paper size"},
      {"no folder for the page", {"--printer", "FOLDER/missing/out.html"}, "missing/out.html: cannot be written"},
  };
  // Every case starts with a fresh folder and record, so a file found afterwards can only come
  // from that case's own run.
  for (const Case& c : kCases) {
    TempDir dir;
    const std::string record = sample_record_with(dir, kPrinted);
    const std::string before = read_file(record);
    const auto r = report(record, in_folder(c.args, dir));
    EXPECT_EQ(2, r.status) << c.name << ": " << r.err;
    EXPECT_EQ(1, count_lines(r.err)) << c.name << ": " << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.says)) << c.name << ": " << r.err;
    // All three names are checked in every case, not just the one given to --printer, so output in
    // another format than the one named would be noticed too.
    for (const char* file : {"out.html", "out.prn", "out.pdf"}) EXPECT_FALSE(std::filesystem::exists(dir / file)) << c.name;
    EXPECT_EQ(before, read_file(record)) << c.name;
  }
}

// As with PDF pages: Esc then End while printing finishes the sheet, and the
// page holds what was printed up to there.
TEST(HtmlReport, EscThenEndGivesThePagesPrintedSoFar) {
  // Stopping early is a normal end: status 0 and the usual closing line, with the count in the
  // singular for one page.
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  const auto r = testing_support::run_affinity(
      {"report", record, "--printer", (dir / "report.html").string(), "--keys", "ESC@10 END", "--today", kToday});
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ("wrote the report to " + (dir / "report.html").string() + " (1 page)\n", r.err);
  const std::string page = read_file(dir / "report.html");
  // The banner from the start of the report is there and the personal data heading is not, which
  // shows that the keys took effect while the report was printing.
  EXPECT_NE(std::string::npos, page.find("<h1>A F F I N I T Y</h1>"));
  EXPECT_EQ(std::string::npos, page.find("P E R S O N A L")) << "the report stopped before its end";
  // The closing tag as the very last text shows that the document was finished properly and not
  // cut off where printing stopped.
  EXPECT_TRUE(page.ends_with("</html>\n"));
}

}  // namespace

}  // namespace affinity
