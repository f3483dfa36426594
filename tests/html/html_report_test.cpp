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

// Each case runs the whole program and checks three things together: the exit status, the closing
// line and the page itself. The parts in `holds` may stand anywhere in the page and in any order.
TEST(HtmlReport, TheTargetAndOptionsDecideThePage) {
  struct Case {
    const char* name;
    // FOLDER stands for the case's own temporary folder, which exists only once the loop runs;
    // `in_folder` fills it in, both here and in `says`.
    std::vector<std::string> args;
    const char* file;  // written in the folder; "-": standard output
    const char* says;  // the closing line, after "wrote the report to "
    std::vector<std::string> holds;
  };
  // The upper-case name shows that the file's extension picks the format whatever its case.
  // Standard output has no extension, so that case names the format itself. Letter paper must come
  // out in millimetres: 8.5 by 11 inches at 25.4 mm each is 215.9 by 279.4. The ampersand in the
  // caller's title must arrive escaped, since a bare one is markup in HTML.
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
    // Several cases write out.html, so each gets a fresh folder; in a shared one, a page left by
    // an earlier case could pass for this one's.
    TempDir dir;
    const std::string record = sample_record_with(dir, kPrinted);
    const auto r = report(record, in_folder(c.args, dir));
    // A failed ASSERT leaves the whole test, not just this case: without a finished run there is
    // no page worth reading.
    ASSERT_EQ(0, r.status) << c.name << ": " << r.err;
    // Equality, not a search: the closing line must be all that standard error holds, so an added
    // warning fails the case. It goes to standard error so that with "-" standard output carries
    // the page alone. `in_folder` takes a list, hence the one-element list and the [0].
    EXPECT_EQ("wrote the report to " + in_folder({c.says}, dir)[0] + "\n", r.err) << c.name;
    // The conversion to std::string makes this a comparison of text; two plain char pointers would
    // be compared by address.
    const std::string page = std::string(c.file) == "-" ? r.out : read_file(dir / c.file);
    for (const std::string& part : c.holds) EXPECT_NE(std::string::npos, page.find(part)) << c.name << ": " << part;
    EXPECT_EQ(std::string::npos, page.find("printer code")) << c.name;
    EXPECT_EQ(std::string::npos, page.find('\x1b')) << c.name << ": the printer codes stay out";
    // "- 1 -" is the footer of the first printed sheet. The page is still counted as 5 pages in
    // the closing line, but the sheets' numbering must not show in it.
    EXPECT_EQ(std::string::npos, page.find("- 1 -")) << c.name << ": no footer";
  }
}

// Each person's letter in every chapter is told in their own terms: what the
// chapter's deciding rule reads of their numbers (of each name's, where each
// name has its letter) and the marks that held, before the practitioner's
// rule numbers and keys.
TEST(HtmlReport, EveryChapterTellsEachPersonsLetterInTheirOwnTerms) {
  struct Row {
    const char* chapter;
    const char* first;  // after "<strong>MARGARET</strong>: "
    const char* second;  // after "<strong>BEN</strong>: "
  };
  // The rows stand in the order of the chapters on the page, because the search below only moves
  // forward. Where the birth name and the current name give different letters, the sentence
  // explains both and then says which one counts, as in "S" over "Q"; where they agree it says "in
  // both your names". The marks of each name follow at the end. All of it hangs on the names and
  // dates of the sample record, so a change there changes these texts.
  const Row kRows[] = {
      {"EMOTIONAL HARMONY",
         "the letter \"P\": your 2-6-9 and 3-5 numbers lead your 1-4-8 and 7 numbers, with the 3 or 5 "
         "stressed and none of the 1, 4, 7 and 8; your birth name repeats the number 9; your current name "
         "repeats the number 6 and repeats the number 3",
         "the letter \"U\": your 1-4-8 and 7 numbers stand out over 2-6-9 and 3-5 numbers that are strong, "
         "or weak with the stress on the 2, 6 or 9 or on nothing; your birth name repeats the number 4 and "
         "has the number 1 more than four times; your current name has the number 1 more than four times "
         "and carries the karmic number 16"},
      {"WAYS OF THINKING",
         "the letter \"M\": your 2-6-9 and 3-5 numbers stand out, with the 6 or 9 stressed and no 7 among "
         "your numbers",
         "the letter \"U\": your 2-6-9 and 3-5 numbers are strong, with a stressed 2 or a 7 but neither "
         "the 6 nor the 9 stressed"},
      {"DAILY LIFE TOGETHER",
         "the letter \"T\": in both your names the 2-6-9, 7 and 22 numbers are strong, with the 6 or 9 "
         "stressed and a stressed 2 or a 7 as well, giving \"T\"; your birth name has the extra number 2 "
         "and repeats the number 9; your current name has the extra number 2 and repeats the number 6",
         "the letter \"S\": in your birth name the 2-6-9, 7 and 22 numbers are strong, with none of the 2, "
         "6 and 9 stressed and little of the 7, giving \"Q\"; in your current name the 2-6-9, 7 and 22 "
         "numbers are strong, with a stressed 2 or a 7 but neither the 6 nor the 9 stressed, giving \"S\"; "
         "\"S\" counts over \"Q\""},
      {"WORK AND AMBITION",
         "the letter \"K\": in both your names the 2-6-9 numbers, alone and with the 3-5 numbers, are of "
         "middle strength, with the 6 or 9 stressed but not the 1-4-8 numbers, giving \"K\"; your birth "
         "name repeats the number 9; your current name repeats the number 6",
         "the letter \"M\": in your birth name the 2-6-9 numbers, alone and with the 3-5 numbers, are of "
         "middle strength, with the 1-4-8 numbers stressed but not the 6 or 9, giving \"M\"; in your "
         "current name the 2-6-9 numbers are faint but strong with the 3-5 numbers, and the 1-4-8 numbers "
         "are stressed, giving \"P\"; \"M\" counts over \"P\"; your birth name has the number 1 more than "
         "four times; your current name has the number 1 more than four times"},
      {"TALKING AND LISTENING",
         "the letter \"P\": your 1-4-8 numbers are strong, with none of the 1, 4 and 8 repeated or karmic",
         "the letter \"K\": your 1-4-8 numbers stand out, with the 4 repeated or karmic but not the 1 or 8"},
      {"OLD LESSONS, NEW CHANCES",
         "the letter \"M\": in your birth name the 1 and 8 weigh moderately in strong 1-4-8 numbers, with "
         "none of the 1, 4 and 8 repeated or karmic, giving \"M\"; in your current name the 1-4-8 numbers "
         "are strong without a 1 or 8 among the core numbers, the 4 is neither repeated nor karmic, and "
         "the main number is not a 1 or 8, giving \"Q\"; \"M\" counts over \"Q\"",
         "the letter \"P\": in your birth name the 1-4-8 numbers stand out but the 1 and 8 weigh little in "
         "them, and the main number is a 1 or 8, giving \"P\"; in your current name the 1 and 8 weigh "
         "moderately in strong 1-4-8 numbers, with none of the 1, 4 and 8 repeated or karmic, giving "
         "\"M\"; \"P\" counts over \"M\"; your birth name repeats the number 4"},
      {"SHARED PURPOSE",
         "the letter \"Q\": your 2-6-9 and 1-4-8 numbers are strong, and of your 3-5 and 7-11-22 numbers "
         "one is strong and the other weak",
         "the letter \"W\": all four of your number families are strong, with the 1-4-8 or the 3-5 numbers "
         "standing out"},
  };
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  const auto r = report(record, in_folder({"--printer", "FOLDER/out.html", "--with-explanation"}, dir));
  ASSERT_EQ(0, r.status) << r.err;
  const std::string page = read_file(dir / "out.html");
  // Carried from row to row, so that a chapter out of order is not found, even though its text is
  // somewhere on the page.
  std::size_t at = 0;
  for (const Row& row : kRows) {
    at = page.find("<summary>Why these letters: " + std::string(row.chapter) + "</summary>\n", at);
    // This has to stop the test: `substr` below throws when it is given npos as its start.
    ASSERT_NE(std::string::npos, at) << row.chapter;
    // Cutting the page at the end of this block keeps a sentence that landed under another chapter
    // from satisfying the row. If the closing tag were absent, the cut would run to the end of the
    // page and the next row's search would fail.
    const std::size_t end = page.find("</details>", at);
    const std::string why = page.substr(at, end - at);
    // The match runs from the opening of the paragraph to its close, so words added before or
    // after the expected sentence fail as well as changed ones.
    EXPECT_NE(std::string::npos, why.find("<p><strong>MARGARET</strong>: " + std::string(row.first) + "</p>\n"))
        << row.chapter << "\n" << why;
    EXPECT_NE(std::string::npos, why.find("<p><strong>BEN</strong>: " + std::string(row.second) + "</p>\n"))
        << row.chapter << "\n" << why;
    at = end;
  }
}

// Start-up errors: one line, status 2, nothing written, the record untouched.
TEST(HtmlReport, OptionsThatDoNotFitAreOneLineBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // Only a part of the error line, found anywhere in it; the count of lines is checked
    // separately.
    const char* says;
  };
  // The language is written inside a quoted attribute, so a value holding a quote must be turned
  // down, not copied. In "en-abcdefghi" the second part has nine letters, one more than the eight
  // a language tag allows. The last case differs from the rest: its options fit together, but the
  // folder is not there, and this too must come out as a start-up error.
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
    // Read after the record is made and before the program runs, so the comparison at the end
    // shows only what the run itself did to it.
    const std::string before = read_file(record);
    const auto r = report(record, in_folder(c.args, dir));
    EXPECT_EQ(2, r.status) << c.name << ": " << r.err;
    EXPECT_EQ(1, count_lines(r.err)) << c.name << ": " << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.says)) << c.name << ": " << r.err;
    // All three names are looked for in every case, so output that went out in a different format
    // than the one asked for is noticed too.
    for (const char* file : {"out.html", "out.prn", "out.pdf"}) EXPECT_FALSE(std::filesystem::exists(dir / file)) << c.name;
    EXPECT_EQ(before, read_file(record)) << c.name;
  }
}

// As with PDF pages: Esc then End while printing finishes the sheet, and the
// page holds what was printed up to there.
TEST(HtmlReport, EscThenEndGivesThePagesPrintedSoFar) {
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  // The keys are given on the command line, so the run needs nobody at the keyboard, and the fixed
  // date keeps the report the same from day to day.
  const auto r = testing_support::run_affinity(
      {"report", record, "--printer", (dir / "report.html").string(), "--keys", "ESC@10 END", "--today", kToday});
  ASSERT_EQ(0, r.status) << r.err;
  // One page, and the word in the singular; the same record printed to its end gives "(5 pages)".
  EXPECT_EQ("wrote the report to " + (dir / "report.html").string() + " (1 page)\n", r.err);
  const std::string page = read_file(dir / "report.html");
  // The three checks take the page from both ends: the banner shows that the beginning is there,
  // the personal data that would come later is not, and the closing html tag shows that an
  // interrupted report still leaves a complete document.
  EXPECT_NE(std::string::npos, page.find("<p class=\"product\">AFFINITY</p>"));
  EXPECT_EQ(std::string::npos, page.find("PERSONAL DATA")) << "the report stopped before its end";
  EXPECT_TRUE(page.ends_with("</html>\n"));
}

// The web page's sections in order, each as its heading (empty: none) and
// the text bases its "Why these letters" looks passages up in (none: it has
// no explanation).
std::vector<std::pair<std::string, std::set<std::string>>> explained_sections(const std::string& page) {
  std::vector<std::pair<std::string, std::set<std::string>>> sections;
  // The search leaves out the closing bracket so that a section tag with attributes is found too.
  // Sections are taken to stand one after another, not inside each other.
  for (std::size_t at = page.find("<section"); at != std::string::npos; at = page.find("<section", at + 1)) {
    const std::string section = page.substr(at, page.find("</section>", at) - at);
    std::string heading;
    if (const std::size_t h2 = section.find("<h2>"); h2 != std::string::npos) {
      // The 4 is the length of the opening h2 tag. With that tag at 0 and "SHARED PURPOSE" after
      // it, the closing tag is at 18, and 18 - 0 - 4 gives the 14 letters of the heading.
      heading = section.substr(h2 + 4, section.find("</h2>", h2) - h2 - 4);
    }
    // A set, since several passages of one explanation may come from the same text base and it
    // should count once.
    std::set<std::string> bases;
    const std::string marker = " in text base ";
    // `in` starts at the explanation, so the marker is not picked up from the chapter's text
    // before it. The test of `why` must come first: npos + 1 wraps to 0, and a section without an
    // explanation would be searched from its start.
    for (std::size_t why = section.find("<details class=\"why\">"), in = why;
         why != std::string::npos && (in = section.find(marker, in + 1)) != std::string::npos;) {
      // The name runs from the end of the marker to the end of the list item. With the marker at
      // 10 and its 14 characters, "2P4A" stands at 24 and the item ends at 28: 28 - 10 - 14 = 4.
      bases.insert(section.substr(in + marker.size(), section.find("</li>", in) - in - marker.size()));
    }
    // Kept even when both heading and bases are empty; the caller decides which sections matter.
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
  // A chapter from the middle, the first and the last of the report. The newline is part of the
  // key, so a longer key that begins the same way does not match.
  const Case kCases[] = {{"2P4A.txt", "@H2P4\n"}, {"2P2.txt", "@H2P2\n"}, {"6P1A.txt", "@H6P1\n"}};
  // Each chapter's heading and text base, in report order.
  const std::vector<std::pair<std::string, std::string>> kChapters = {
      {"H2P2", "EMOTIONAL HARMONY"},     {"H2P1", "WAYS OF THINKING"},      {"H2P4", "DAILY LIFE TOGETHER"},
      {"H2P6", "WORK AND AMBITION"},     {"H3P2", "TALKING AND LISTENING"}, {"H3P3", "OLD LESSONS, NEW CHANCES"},
      {"H6P1", "SHARED PURPOSE"}};
  // Runs parallel to kChapters: the chapter at an index has its passages in the base at the same
  // index, so the two lists must change together.
  const std::vector<std::string> kBases = {"2P2", "2P1", "2P4A", "2P6", "3P2A", "3P3", "6P1A"};
  const std::filesystem::path samples = std::filesystem::path(AFFINITY_SOURCE_DIR) / "samples" / "textbase";
  for (const Case& c : kCases) {
    TempDir dir;
    std::filesystem::create_directories(dir / "src");
    // Every sample file is copied, and the heading is taken out of the copy's text only; the
    // samples in the source tree stay as they are.
    for (const auto& item : std::filesystem::directory_iterator(samples)) {
      std::string text = read_file(item.path());
      if (item.path().filename() == c.source) {
        const std::size_t from = text.find(c.heading);
        ASSERT_NE(std::string::npos, from) << c.source;
        // Erases up to the next "@" that begins a line. In "@H2P4\nDAILY\n@" the "\n@" is found at
        // 11, so 11 + 1 - 0 = 12 characters go, the last newline with them, and the next passage's
        // "@" stays in place.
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
      // Rebuilds the key as the source file writes it: "H2P4" becomes "@H2P4\n", which equals that
      // case's heading.
      const bool missing = "@" + kChapters[i].first + "\n" == c.heading;
      // Only the heading is expected to vanish; the chapter keeps its place in the order and its
      // own text base.
      expected.emplace_back(missing ? "" : kChapters[i].second, std::set<std::string>{kBases[i]});
    }
    std::vector<std::pair<std::string, std::set<std::string>>> explained;
    for (const auto& section : explained_sections(page)) {
      // Sections without an explanation are not chapters with letters, so they are left out before
      // comparing.
      if (!section.second.empty()) explained.push_back(section);
    }
    // One comparison covers order, headings and bases. Had the explanation of the chapter without
    // a heading slipped into the one before it, "WAYS OF THINKING" would hold both 2P1 and 2P4A,
    // and the list would be one section short.
    EXPECT_EQ(expected, explained) << c.heading;
    EXPECT_EQ(7u, explained.size()) << c.heading;
  }
}

}  // namespace

}  // namespace affinity
