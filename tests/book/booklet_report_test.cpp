// The report typeset as a booklet, as a user makes it: `affinity report
// RECORD --printer booklet.pdf --printer-format book` (the static program
// hands the run over to affinity-book), read back with poppler's tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/spaced_title.h"
#include "book/booklet.h"
#include "support/print_fixture.h"
#include "support/program.h"

namespace affinity {

namespace {

using namespace print_testing;
using testing_support::PdfPage;
using testing_support::PdfWord;

constexpr double kPointsPerMm = 72 / 25.4;
constexpr std::string_view kSoftHyphen = "\xC2\xAD";

// The words of a text: runs of letters and digits (any character beyond
// ASCII counts as a letter), in lower case, soft hyphens taken out.
std::vector<std::string> words_of(std::string text) {
  for (std::size_t at; (at = text.find(kSoftHyphen)) != std::string::npos;) text.erase(at, kSoftHyphen.size());
  std::vector<std::string> words;
  std::string word;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80) {
      word += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// The printout's words in order: footers left out, a title spaced out letter
// by letter ("A F F I N I T Y" inside the banner's frame) as the words it
// spells.
std::vector<std::string> printout_words(const std::string& printout) {
  std::string text;
  for (const auto& page : raw_pages(printout)) {
    for (const std::string& line : page) {
      auto frame = [](char ch) { return ch == ' ' || ch == '*' || ch == '+' || ch == '|' || ch == '-' || (ch & 0x80) != 0; };
      std::size_t from = 0;
      std::size_t to = line.size();
      while (from < to && frame(line[from])) ++from;
      while (to > from && frame(line[to - 1])) --to;
      const std::string inner = line.substr(from, to - from);
      if (inner.find_first_not_of("0123456789") == std::string::npos) continue;  // a footer's "- 3 -"
      text += line.substr(0, from) + " " + base::title_words(inner).words + " " + line.substr(to) + "\n";
    }
  }
  return words_of(text);
}

// The booklet's text as pdftotext lays it out (a table's rows as rows, a
// hyphen at a line's end kept), a word broken at a line's end joined again,
// over the page's foot (its number) to the next page's head too.
std::vector<std::string> booklet_words(const std::filesystem::path& pdf) {
  std::string text = testing_support::run_program("pdftotext", {"-layout", pdf.string(), "-"}).out;
  const std::string broken = std::string(kSoftHyphen) + "\n";
  for (std::size_t at; (at = text.find(broken)) != std::string::npos;) {
    std::size_t end = text.find_first_not_of(" \n", at + broken.size());
    if (end != std::string::npos && text[end] >= '0' && text[end] <= '9') {
      const std::size_t after = text.find_first_not_of("0123456789", end);
      if (after != std::string::npos && text.compare(after, 2, "\n\f") == 0) end = text.find_first_not_of(" \n", after + 2);
    }
    text.erase(at, end - at);
  }
  return words_of(text);
}

// A page's text as pdftotext lays it out, each run of blanks one blank.
std::string page_text(const std::filesystem::path& pdf, int page) {
  std::string text;
  for (const char c : testing_support::pdf_page_text(pdf, page)) {
    if (c != ' ' || (!text.empty() && text.back() != ' ' && text.back() != '\n')) text += c;
  }
  return text;
}

// Where `words` stop being a subsequence of `have`: -1 when they are one.
long first_missing(const std::vector<std::string>& words, const std::vector<std::string>& have) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    while (at < have.size() && have[at] != words[i]) ++at;
    if (at == have.size()) return static_cast<long>(i);
    ++at;
  }
  return -1;
}

// A line of a sheet as pdftotext gives its words: where it stands and the
// size of its type, by its words' height.
struct SheetLine {
  double top = 0;
  double height = 0;
  double right = 0;
  std::string text;
};

// The text lines of each sheet, top down, the running footer left out.
std::vector<std::vector<SheetLine>> sheet_lines(const std::vector<PdfPage>& pages) {
  std::vector<std::vector<SheetLine>> sheets;
  for (const PdfPage& page : pages) {
    std::vector<SheetLine> lines;
    for (const PdfWord& word : page.words) {
      auto line = std::find_if(lines.begin(), lines.end(),
                               [&](const SheetLine& each) { return std::abs(each.top - word.y_min) < 1.0; });
      if (line == lines.end()) {
        lines.push_back(SheetLine{word.y_min, word.y_max - word.y_min, word.x_max, word.text});
      } else {
        line->height = std::max(line->height, word.y_max - word.y_min);
        line->right = std::max(line->right, word.x_max);
        line->text += " " + word.text;
      }
    }
    std::sort(lines.begin(), lines.end(), [](const SheetLine& a, const SheetLine& b) { return a.top < b.top; });
    // The footer: the page number below the text block.
    if (!lines.empty() && lines.back().top > page.height - 26 * kPointsPerMm) lines.pop_back();
    sheets.push_back(std::move(lines));
  }
  return sheets;
}

// The kinds of line by the height of their type: a chapter's heading (17
// points), a person's or the pair's (12.5), a line of a paragraph (11).
bool heading_line(const SheetLine& line) { return line.height > 13.5; }
bool paragraph_line(const SheetLine& line) { return line.height > 12.2 && line.height <= 13.5; }

// The lines of a paragraph follow each other at one pitch; a paragraph that
// goes on over the page fills its last line on the page to the right edge.
void expect_good_page_breaks(const std::filesystem::path& pdf, const std::string& name) {
  const std::vector<PdfPage> pages = testing_support::pdf_words(pdf);
  ASSERT_GT(pages.size(), 3u) << name;
  const std::vector<std::vector<SheetLine>> sheets = sheet_lines(pages);
  // The pitch of a paragraph's lines: the smallest gap between two lines of
  // paragraph type.
  double pitch = 1e9;
  for (const auto& sheet : sheets) {
    for (std::size_t i = 1; i < sheet.size(); ++i) {
      if (paragraph_line(sheet[i]) && paragraph_line(sheet[i - 1])) pitch = std::min(pitch, sheet[i].top - sheet[i - 1].top);
    }
  }
  auto same_paragraph = [&](const SheetLine& above, const SheetLine& below) {
    return paragraph_line(above) && paragraph_line(below) && below.top - above.top < pitch + 0.5;
  };
  int broken = 0;
  // The sheets after the cover and the contents.
  for (std::size_t s = 2; s < sheets.size(); ++s) {
    const auto& sheet = sheets[s];
    ASSERT_FALSE(sheet.empty()) << name << ": sheet " << s + 1;
    EXPECT_FALSE(heading_line(sheet.back())) << name << ": sheet " << s + 1 << " ends with the heading \""
                                             << sheet.back().text << "\"";
    const SheetLine& last = sheet.back();
    const bool goes_on = paragraph_line(last) && last.right > pages[s].width - 28 * kPointsPerMm - 2;
    if (!goes_on || s + 1 == sheets.size()) continue;
    ++broken;
    EXPECT_TRUE(sheet.size() >= 2 && same_paragraph(sheet[sheet.size() - 2], last))
        << name << ": one line of a paragraph alone at the foot of sheet " << s + 1 << ": " << last.text;
    const auto& next = sheets[s + 1];
    EXPECT_TRUE(next.size() >= 2 && same_paragraph(next[0], next[1]))
        << name << ": one line of a paragraph alone at the head of sheet " << s + 2 << ": " << next.front().text;
  }
  if (name.find("long") != std::string::npos) {
    EXPECT_GT(broken, 0) << name << ": no paragraph goes on over a page";
  }
}

// A text base of the sample's, each passage four times over: paragraphs of
// a dozen lines and more, which go on over pages.
std::filesystem::path long_textbase(const TempDir& dir) {
  const std::filesystem::path sources = dir / "long-sources";
  std::filesystem::create_directories(sources);
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(AFFINITY_SOURCE_DIR) / "samples/textbase")) {
    std::ifstream in(entry.path());
    std::string out;
    std::string key;
    std::vector<std::string> lines;
    auto flush = [&] {
      while (!lines.empty() && lines.back().empty()) lines.pop_back();
      const int times = !key.empty() && key[0] != 'H' ? 4 : 1;
      for (int t = 0; t < times; ++t) {
        for (const std::string& line : lines) out += line + "\n";
      }
      out += "\n";
      lines.clear();
    };
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("@")) {
        flush();
        key = line.substr(1);
        out += line + "\n";
      } else if (key.empty()) {
        out += line + "\n";
      } else {
        lines.push_back(line);
      }
    }
    flush();
    testing_support::write_file(sources / entry.path().filename(), out);
  }
  const std::filesystem::path base = dir / "long-textbase";
  const auto built = testing_support::run_affinity({"textbase", "build", sources.string(), base.string()});
  EXPECT_EQ(0, built.status) << built.err;
  return base;
}

struct Made {
  std::filesystem::path booklet;
  std::string printout;
};

// The raw printout of a run on the text base `textbase` (its arguments;
// none: the sample's), and the booklet of the same run on `paper`.
Made booklet_and_printout(const TempDir& dir, const std::string& record, const std::vector<std::string>& textbase,
                          const std::string& paper) {
  std::vector<std::string> args{"--printer", "FOLDER/out.prn", "--out", "FOLDER/back.json"};
  args.insert(args.end(), textbase.begin(), textbase.end());
  const auto raw = report(record, in_folder(args, dir));
  EXPECT_EQ(0, raw.status) << raw.err;
  args = {"--printer", "FOLDER/booklet.pdf", "--printer-format", "book", "--paper", paper, "--out", "FOLDER/back.json"};
  args.insert(args.end(), textbase.begin(), textbase.end());
  const auto book = report(record, in_folder(args, dir));
  EXPECT_EQ(0, book.status) << book.err;
  EXPECT_TRUE(book.err.starts_with("printed a booklet of ")) << book.err;
  return Made{dir / "booklet.pdf", read_file(dir / "out.prn")};
}

TEST(BookletReport, HoldsThePrintoutsWordsInOrderAndBreaksPagesWell) {
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  const std::filesystem::path base = long_textbase(dir);
  struct Case {
    const char* name;
    std::vector<std::string> textbase;
    const char* paper;
    const char* page_size;
  };
  const Case kCases[] = {
      {"the sample on A4", {}, "a4", "595.276 x 841.89 pts (A4)"},
      {"long passages on Letter", {"--textbase", base.string()}, "letter", "612 x 792 pts (letter)"},
  };
  for (const Case& c : kCases) {
    const Made made = booklet_and_printout(dir, record, c.textbase, c.paper);
    EXPECT_EQ(c.page_size, testing_support::pdf_info(made.booklet, "Page size")) << c.name;
    const std::vector<std::string> printed = printout_words(made.printout);
    ASSERT_GT(printed.size(), 300u) << c.name;
    const long missing = first_missing(printed, booklet_words(made.booklet));
    EXPECT_EQ(-1, missing) << c.name << ": the booklet lacks the printout's word " << missing << " \""
                           << (missing >= 0 ? printed[static_cast<std::size_t>(missing)] : "") << "\"";
    expect_good_page_breaks(made.booklet, c.name);

    // Nothing within 15 mm of a sheet's edge: no word, no ink.
    const std::vector<PdfPage> pages = testing_support::pdf_words(made.booklet);
    const double margin = 15 * kPointsPerMm;
    for (std::size_t p = 0; p < pages.size(); ++p) {
      for (const PdfWord& word : pages[p].words) {
        EXPECT_TRUE(word.x_min >= margin && word.y_min >= margin && word.x_max <= pages[p].width - margin &&
                    word.y_max <= pages[p].height - margin)
            << c.name << ": sheet " << p + 1 << ": \"" << word.text << "\" in the margin";
      }
      const testing_support::InkBox ink = testing_support::pdf_ink_box(made.booklet, static_cast<int>(p) + 1, 72);
      EXPECT_TRUE(ink.empty || (ink.left >= margin - 1 && ink.top >= margin - 1 && ink.right <= pages[p].width - margin + 1 &&
                                ink.bottom <= pages[p].height - margin + 1))
          << c.name << ": sheet " << p + 1 << ": ink in the margin";
    }
  }
}

// Breaks at every place of a sheet: a chapter of short paragraphs, one more
// each time, then a person's heading and a passage longer than a sheet, so
// that each rule meets the page's foot somewhere.
TEST(BookletReport, PageBreaksKeepHeadingsAndLinesTogetherWhereverTheyFall) {
  TempDir dir;
  const std::string line = "and so the numbers of the two of them go on side by side as the lines of a passage go";
  for (int shorts = 0; shorts < 16; ++shorts) {
    book::BookletSettings settings;
    settings.paper_width = 595.276;
    settings.paper_height = 841.89;
    settings.title = "Affinity: Margaret and Ben";
    book::BookletDevice device(settings);
    auto print = [&](LineKind kind, const std::string& text) {
      device.print(PrintedLine{kind, text, 6, false, 0, 1, "2P1"});
    };
    print(LineKind::kChapterHeading, "WAYS OF THINKING");
    print(LineKind::kBlank, "");
    for (int i = 0; i < shorts; ++i) {
      print(LineKind::kPassage, "A short passage, " + std::to_string(i) + ", of a line and a half of text, " + line);
      print(LineKind::kBlank, "");
    }
    for (int part = 0; part < 3; ++part) {
      print(LineKind::kPersonHeading, "MARGARET:");
      for (int i = 0; i < 14 + 9 * part; ++i) print(LineKind::kPassage, line);
      print(LineKind::kBlank, "");
    }
    const std::filesystem::path pdf = dir / ("breaks-" + std::to_string(shorts) + ".pdf");
    testing_support::write_file(pdf, device.finish());
    expect_good_page_breaks(pdf, "after " + std::to_string(shorts) + " short passages");
  }
}

TEST(BookletReport, IsTaggedOutlinedAndNamed) {
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  const auto r = report(record, in_folder({"--printer", "FOLDER/b.pdf", "--printer-format", "book", "--lang", "en-GB",
                                           "--paper", "a4"}, dir));
  ASSERT_EQ(0, r.status) << r.err;
  const std::filesystem::path pdf = dir / "b.pdf";
  EXPECT_EQ("Affinity: Margaret and Ben", testing_support::pdf_info(pdf, "Title"));
  EXPECT_EQ("Compatibility report for Margaret and Ben", testing_support::pdf_info(pdf, "Subject"));
  EXPECT_TRUE(testing_support::pdf_info(pdf, "Creator").starts_with("affinity ")) << testing_support::pdf_info(pdf, "Creator");
  EXPECT_EQ("yes", testing_support::pdf_info(pdf, "Tagged"));
  EXPECT_NE(std::string::npos, read_file(pdf).find("/Type /Catalog\n   /Lang (en-GB)\n"));
  // The fonts embedded as subsets.
  const std::string fonts = testing_support::pdf_fonts(pdf);
  EXPECT_NE(std::string::npos, fonts.find("DejaVuSerif")) << fonts;
  EXPECT_EQ(std::string::npos, fonts.find(" no  ")) << "every font embedded:\n" << fonts;

  const std::string structure = testing_support::pdf_structure(pdf);
  for (const char* part : {"H (block)\n    \"Margaret Anne Pearce and Benjamin Brandt\"", "H1 (block)\n    \"Contents\"",
                           "TOCI", "H1 (block)\n    \"INTRODUCTION\"", "H2 (block)\n    \"MARGARET:\"", "P (block)",
                           "H1 (block)\n    \"PERSONAL DATA\"", "Table (block)\n    TR\n      TD\n        \"BIRTH DATE:\"\n      TD\n        \"01-19-1973\""}) {
    EXPECT_NE(std::string::npos, structure.find(part)) << part << "\n" << structure;
  }
  // The outline: the contents, then each chapter at the sheet its contents
  // line names.
  const auto outline = testing_support::pdf_outline(pdf);
  ASSERT_GE(outline.size(), 9u);
  EXPECT_EQ((testing_support::OutlineEntry{"Contents", 2}), outline[0]);
  EXPECT_EQ((testing_support::OutlineEntry{"INTRODUCTION", 3}), outline[1]);
  EXPECT_EQ("PERSONAL DATA", outline.back().title);
  const std::string contents = page_text(pdf, 2);
  for (std::size_t i = 1; i < outline.size(); ++i) {
    const std::size_t at = contents.find(outline[i].title);
    ASSERT_NE(std::string::npos, at) << outline[i].title;
    const std::string line = contents.substr(at, contents.find('\n', at) - at);
    EXPECT_TRUE(line.ends_with(" " + std::to_string(outline[i].page)) ||
                line.ends_with(" " + std::to_string(outline[i].page) + " "))
        << line;
    EXPECT_NE(std::string::npos, page_text(pdf, outline[i].page).find(outline[i].title))
        << outline[i].title << " is not on sheet " << outline[i].page;
  }
  // The cover: the couple and the date; the sheets after it numbered.
  const std::string cover = page_text(pdf, 1);
  for (const char* part : {"AFFINITY", "Margaret Anne Pearce", "Benjamin Brandt", "15 June 2026"})
    EXPECT_NE(std::string::npos, cover.find(part)) << part << "\n" << cover;
  const int sheets = std::stoi(testing_support::pdf_info(pdf, "Pages"));
  EXPECT_EQ("printed a booklet of " + std::to_string(sheets) + " pages to " + (dir / "b.pdf").string() + "\n", r.err);
  for (int s = 2; s <= sheets; ++s) {
    const auto lines = testing_support::text_lines(testing_support::pdf_page_text(pdf, s));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(std::string::npos, lines.back().find(std::to_string(s))) << "sheet " << s << ": " << lines.back();
  }
}

// The practitioner's brand: its texts at the cover's foot, as written (a
// booklet's text is no markup), its footer line beside every page number.
TEST(BookletReport, TheBrandIsOnTheCoverAndInEveryFooter) {
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  std::filesystem::copy_file(std::filesystem::path(AFFINITY_SOURCE_DIR) / "samples/brand/logo.svg", dir / "logo.svg");
  testing_support::write_file(dir / "brand.json",
                              R"({"name": "Vos & <Co>", "subtitle": "Readings since 1998", "contact": ["a@example.org"],
                                  "footer": "Prepared by Clara & Co", "accent": "#7a3e9d", "logo": "logo.svg"})");
  const auto r = report(record, in_folder({"--printer", "FOLDER/b.pdf", "--printer-format", "book", "--brand",
                                           "FOLDER/brand.json"}, dir));
  ASSERT_EQ(0, r.status) << r.err;
  const std::filesystem::path pdf = dir / "b.pdf";
  const std::string cover = page_text(pdf, 1);
  for (const char* part : {"Vos & <Co>", "Readings since 1998", "a@example.org"})
    EXPECT_NE(std::string::npos, cover.find(part)) << part << "\n" << cover;
  EXPECT_EQ(std::string::npos, cover.find("Prepared by")) << "the cover has no footer";
  const int sheets = std::stoi(testing_support::pdf_info(pdf, "Pages"));
  for (int s = 2; s <= sheets; ++s) {
    const auto lines = testing_support::text_lines(page_text(pdf, s));
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with("Prepared by Clara & Co") && lines.back().ends_with(std::to_string(s)))
        << "sheet " << s << ": " << lines.back();
  }
  EXPECT_FALSE(testing_support::pdf_ink_box(pdf, 1).empty);
}

// The web page's text as a reader reads it: the tags left out, the
// entities as their characters.
std::string page_words_text(std::string html) {
  std::string text;
  bool in_tag = false;
  for (const char c : html) {
    if (c == '<' || c == '>') {
      in_tag = c == '<';
      text += ' ';
    } else if (!in_tag) {
      text += c;
    }
  }
  for (const auto& [entity, character] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
    for (std::size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, std::string(entity).size(), character);
  }
  return text;
}

// With --with-explanation the booklet reads as the web page's body does,
// each chapter followed by why its letters: the web page's words of its
// sections and explanations in the booklet, in order. The explanation is
// typeset with the same breaks as the rest; a record with long passages puts
// the parts at other places of the sheets.
TEST(BookletReport, CarriesEachChaptersExplanationAsTheWebPageDoes) {
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  const std::filesystem::path base = long_textbase(dir);
  for (const std::vector<std::string>& textbase : {std::vector<std::string>{}, {"--textbase", base.string()}}) {
    const std::string name = textbase.empty() ? "the sample" : "long passages";
    std::vector<std::string> args{"--with-explanation", "--out", "FOLDER/back.json", "--paper", "a4"};
    args.insert(args.end(), textbase.begin(), textbase.end());
    auto with = [&](std::vector<std::string> more) {
      more.insert(more.end(), args.begin(), args.end());
      const auto r = report(record, in_folder(more, dir));
      EXPECT_EQ(0, r.status) << name << ": " << r.err;
    };
    with({"--printer", "FOLDER/page.html"});
    with({"--printer", "FOLDER/why.pdf", "--printer-format", "book"});
    const std::string page = read_file(dir / "page.html");
    const std::size_t main = page.find("<main>");
    ASSERT_NE(std::string::npos, main);
    std::string body = page.substr(main, page.find("</main>") - main);
    for (std::size_t at; (at = body.find("Back to contents")) != std::string::npos;) body.erase(at, 16);
    const std::vector<std::string> read = words_of(page_words_text(body));
    const long missing = first_missing(read, booklet_words(dir / "why.pdf"));
    EXPECT_EQ(-1, missing) << name << ": the booklet lacks the web page's word " << missing << " \""
                           << (missing >= 0 ? read[static_cast<std::size_t>(missing)] : "") << "\"";
    expect_good_page_breaks(dir / "why.pdf", name + " with the explanation");
  }
  const std::string structure = testing_support::pdf_structure(dir / "why.pdf");
  for (const char* part : {"H3 (block)\n    \"Why these letters: EMOTIONAL HARMONY\"", "L (block)\n    LI"}) {
    EXPECT_NE(std::string::npos, structure.find(part)) << part << "\n" << structure;
  }
}

TEST(BookletReport, TheSameRunGivesTheSameBytesAndHyphenatesInItsLanguage) {
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  for (const char* name : {"a.pdf", "b.pdf"}) {
    const auto r = report(record, in_folder({"--printer", std::string("FOLDER/") + name, "--printer-format", "book"}, dir));
    ASSERT_EQ(0, r.status) << r.err;
  }
  const std::string first = read_file(dir / "a.pdf");
  EXPECT_TRUE(first == read_file(dir / "b.pdf")) << "two runs of one record give two booklets";
  EXPECT_EQ("2023-11-14T22:13:20Z", testing_support::pdf_info(dir / "a.pdf", "CreationDate"));
  // English words are broken at their syllables; a language without
  // patterns on the system breaks none, and says nothing of it.
  const std::string text = testing_support::run_program("pdftotext", {(dir / "a.pdf").string(), "-"}).out;
  EXPECT_NE(std::string::npos, text.find(std::string(kSoftHyphen) + "\n")) << "no word is hyphenated";
  const auto other = report(record, in_folder({"--printer", "FOLDER/x.pdf", "--printer-format", "book", "--lang", "ja"}, dir));
  ASSERT_EQ(0, other.status) << other.err;
  EXPECT_EQ(std::string::npos, testing_support::run_program("pdftotext", {(dir / "x.pdf").string(), "-"}).out.find(kSoftHyphen));
}

}  // namespace

}  // namespace affinity
