// The printed report as a web page, as a user makes it: `affinity report
// RECORD --printer report.html`. The browser's view of it is the browser
// test's (tests/html/browser_test.mjs).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/print_fixture.h"
#include "support/program.h"

namespace affinity {

namespace {

using namespace print_testing;

TEST(HtmlReport, TheTargetAndOptionsDecideThePage) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* file;  // written in the folder; "-": standard output
    const char* says;  // the closing line, after "wrote the report to "
    std::vector<std::string> holds;
  };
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
    ASSERT_EQ(0, r.status) << c.name << ": " << r.err;
    EXPECT_EQ("wrote the report to " + in_folder({c.says}, dir)[0] + "\n", r.err) << c.name;
    const std::string page = std::string(c.file) == "-" ? r.out : read_file(dir / c.file);
    for (const std::string& part : c.holds) EXPECT_NE(std::string::npos, page.find(part)) << c.name << ": " << part;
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
  const Case kCases[] = {
      {"the explanation in a raw printout", {"--printer", "FOLDER/out.prn", "--with-explanation"},
       "--with-explanation: only the web page"},
      {"a language for a raw printout", {"--printer", "FOLDER/out.prn", "--lang", "de"},
       "--lang de: a raw printout has no language"},
      {"no language tag", {"--printer", "FOLDER/out.html", "--lang", "en\"><script>"}, "not a language tag"},
      {"a part too long", {"--printer", "FOLDER/out.html", "--lang", "en-abcdefghi"}, "not a language tag"},
      {"a web page for a queue", {"--printer", "cups:office", "--printer-format", "html"}, "a web page goes to a file"},
      {"unknown paper", {"--printer", "FOLDER/out.html", "--paper", "napkin"}, "--paper napkin: no such paper size"},
      {"no folder for the page", {"--printer", "FOLDER/missing/out.html"}, "missing/out.html: cannot be written"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const std::string record = sample_record_with(dir, kPrinted);
    const std::string before = read_file(record);
    const auto r = report(record, in_folder(c.args, dir));
    EXPECT_EQ(2, r.status) << c.name << ": " << r.err;
    EXPECT_EQ(1, count_lines(r.err)) << c.name << ": " << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.says)) << c.name << ": " << r.err;
    for (const char* file : {"out.html", "out.prn", "out.pdf"}) EXPECT_FALSE(std::filesystem::exists(dir / file)) << c.name;
    EXPECT_EQ(before, read_file(record)) << c.name;
  }
}

// As with PDF pages: Esc then End while printing finishes the sheet, and the
// page holds what was printed up to there.
TEST(HtmlReport, EscThenEndGivesThePagesPrintedSoFar) {
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  const auto r = testing_support::run_affinity(
      {"report", record, "--printer", (dir / "report.html").string(), "--keys", "ESC@10 END", "--today", kToday});
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ("wrote the report to " + (dir / "report.html").string() + " (1 page)\n", r.err);
  const std::string page = read_file(dir / "report.html");
  EXPECT_NE(std::string::npos, page.find("<p class=\"product\">AFFINITY</p>"));
  EXPECT_EQ(std::string::npos, page.find("PERSONAL DATA")) << "the report stopped before its end";
  EXPECT_TRUE(page.ends_with("</html>\n"));
}

// The web page's sections in order, each as its heading (empty: none) and
// the text bases its "Why these letters" looks passages up in (none: it has
// no explanation).
std::vector<std::pair<std::string, std::set<std::string>>> explained_sections(const std::string& page) {
  std::vector<std::pair<std::string, std::set<std::string>>> sections;
  for (std::size_t at = page.find("<section"); at != std::string::npos; at = page.find("<section", at + 1)) {
    const std::string section = page.substr(at, page.find("</section>", at) - at);
    std::string heading;
    if (const std::size_t h2 = section.find("<h2>"); h2 != std::string::npos) {
      heading = section.substr(h2 + 4, section.find("</h2>", h2) - h2 - 4);
    }
    std::set<std::string> bases;
    const std::string marker = " in text base ";
    for (std::size_t why = section.find("<details class=\"why\">"), in = why;
         why != std::string::npos && (in = section.find(marker, in + 1)) != std::string::npos;) {
      bases.insert(section.substr(in + marker.size(), section.find("</li>", in) - in - marker.size()));
    }
    sections.emplace_back(heading, bases);
  }
  return sections;
}

// A text base without one chapter's heading passage: the report goes on
// without that heading, and each chapter's explanation still sits in the
// chapter's own section, the chapter without a heading in a section of its
// own, and the last chapter's is there too.
TEST(HtmlReport, EachExplanationSitsUnderItsOwnChapterWhenAHeadingIsMissing) {
  struct Case {
    const char* source;   // the sample source file that loses its heading
    const char* heading;  // the heading passage taken out
  };
  const Case kCases[] = {{"2P4A.txt", "@H2P4\n"}, {"2P2.txt", "@H2P2\n"}, {"6P1A.txt", "@H6P1\n"}};
  // Each chapter's heading and text base, in report order.
  const std::vector<std::pair<std::string, std::string>> kChapters = {
      {"H2P2", "EMOTIONAL HARMONY"},     {"H2P1", "WAYS OF THINKING"},      {"H2P4", "DAILY LIFE TOGETHER"},
      {"H2P6", "WORK AND AMBITION"},     {"H3P2", "TALKING AND LISTENING"}, {"H3P3", "OLD LESSONS, NEW CHANCES"},
      {"H6P1", "SHARED PURPOSE"}};
  const std::vector<std::string> kBases = {"2P2", "2P1", "2P4A", "2P6", "3P2A", "3P3", "6P1A"};
  const std::filesystem::path samples = std::filesystem::path(AFFINITY_SOURCE_DIR) / "samples" / "textbase";
  for (const Case& c : kCases) {
    TempDir dir;
    std::filesystem::create_directories(dir / "src");
    for (const auto& item : std::filesystem::directory_iterator(samples)) {
      std::string text = read_file(item.path());
      if (item.path().filename() == c.source) {
        const std::size_t from = text.find(c.heading);
        ASSERT_NE(std::string::npos, from) << c.source;
        text.erase(from, text.find("\n@", from + 1) + 1 - from);
      }
      testing_support::write_file(dir / "src" / item.path().filename(), text);
    }
    const std::string bases = (dir / "bases").string();
    ASSERT_EQ(0, testing_support::run_affinity({"textbase", "build", (dir / "src").string(), bases}).status);
    const std::string record = sample_record_with(dir, kPrinted);
    const auto r = testing_support::run_affinity({"report", record, "--textbase", bases, "--printer",
                                                  (dir / "out.html").string(), "--with-explanation", "--keys", "",
                                                  "--today", kToday});
    ASSERT_EQ(0, r.status) << c.heading << r.err;
    const std::string page = read_file(dir / "out.html");

    std::vector<std::pair<std::string, std::set<std::string>>> expected;
    for (std::size_t i = 0; i < kChapters.size(); ++i) {
      const bool missing = "@" + kChapters[i].first + "\n" == c.heading;
      expected.emplace_back(missing ? "" : kChapters[i].second, std::set<std::string>{kBases[i]});
    }
    std::vector<std::pair<std::string, std::set<std::string>>> explained;
    for (const auto& section : explained_sections(page)) {
      if (!section.second.empty()) explained.push_back(section);
    }
    EXPECT_EQ(expected, explained) << c.heading;
    EXPECT_EQ(7u, explained.size()) << c.heading;
  }
}

}  // namespace

}  // namespace affinity
