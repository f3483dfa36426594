#include "pdf/pdf_device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "affinity/errors.h"
#include "support/pdf_tools.h"
#include "support/program.h"

namespace affinity {

namespace pdf {
namespace {

using testing_support::TempDir;

// How far a glyph may reach past its line, in points.
constexpr double kOverhang = 0.25;

PdfSettings letter_settings(int page_length = 66) {
  PdfSettings settings;
  settings.paper = *find_paper("letter");
  settings.page_length = page_length;
  settings.title = "Affinity: Margaret and Ben";
  settings.creation_time = 1700000000;
  return settings;
}

// The device for `settings`; a fault that keeps it from opening is thrown as
// the RunError it is here.
std::unique_ptr<PdfDevice> opened(const PdfSettings& settings) {
  return PdfDevice::open(settings).or_throw<RunError>();
}

std::filesystem::path write_pdf(const TempDir& dir, PdfDevice& device, const std::string& name = "out.pdf") {
  const auto path = dir / name;
  testing_support::write_file(path, device.finish());
  return path;
}

TEST(PdfDevice, LinesReadBackAsTheirCodePageTextAtTheirColumns) {
  TempDir dir;
  const std::unique_ptr<PdfDevice> device_opened = opened(letter_settings());
  PdfDevice& device = *device_opened;
  device.send_raw("\x1B@PRINTER-CODE");
  device.print_line("\xC9\xCD\xCD\xCD\xCD\xBB", 3);               // box top
  device.print_line("\xBA\x01\x02\x03\x7F\xBA", 3);               // control bytes as glyphs
  device.print_line("\xC8\xCD\xCD\xCD\xCD\xBC", 3);               // box bottom
  device.print_line("", 1);
  device.print_line("\x80\x81\xE1 caf\x82 - 1 -", 36);            // high half of the table
  device.form_feed();
  device.print_line("second page", 6);
  device.form_feed();
  ASSERT_EQ(2, device.page_count());
  const auto pdf = write_pdf(dir, device);

  EXPECT_EQ("2", testing_support::pdf_info(pdf, "Pages"));
  const std::vector<std::string> expected = {
      "╔════╗",
      "║☺☻♥⌂║",
      "╚════╝",
      "                                 Çüß café - 1 -",
  };
  EXPECT_EQ(expected, testing_support::text_lines(testing_support::pdf_page_text(pdf, 1)));
  EXPECT_EQ(std::vector<std::string>{"second page"},
            testing_support::text_lines(testing_support::pdf_page_text(pdf, 2)));
  EXPECT_EQ(std::string::npos, testing_support::pdf_page_text(pdf, 1).find("PRINTER-CODE"));
}

TEST(PdfDevice, TheFontIsDejaVuSansMonoEmbeddedAsASubset) {
  TempDir dir;
  const std::unique_ptr<PdfDevice> device_opened = opened(letter_settings());
  PdfDevice& device = *device_opened;
  device.print_line("text", 1);
  const std::string fonts = testing_support::pdf_fonts(write_pdf(dir, device));
  // A subset's name is six capitals and a plus before the font's name.
  EXPECT_TRUE(std::regex_search(fonts, std::regex("[A-Z]{6}\\+DejaVuSansMono +TrueType +\\S+ +yes +yes"))) << fonts;
}

constexpr double kTenMm = 72 / 25.4 * 10;

void line(PdfDevice& device, LineKind kind, std::string_view text, int column = 6) {
  device.print(PrintedLine{kind, text, column});
}

// A footer as the report prints it, at print column 36, with its page's number.
void footer(PdfDevice& device, int page) {
  device.print(PrintedLine{LineKind::kFooter, "- " + std::to_string(page) + " -", 36, false, 0, page});
}

// The distance between the lines of a page, from the words of its first two
// lines.
double line_pitch(const testing_support::PdfPage& page) {
  for (const auto& word : page.words) {
    if (word.y_min > page.words[0].y_min + 0.5) return word.y_min - page.words[0].y_min;
  }
  return 0;
}

// On every sheet, whatever the paper and however long its printed pages,
// every mark is at least 10 mm inside each edge; all sheets of a document
// have one line pitch and one type size (the longest page decides), and 80
// columns stand in the middle of the sheet.
TEST(PdfDevice, EveryMarkStandsTenMillimetresInsideTheEdgesInOneSizeAndPitch) {
  struct Case {
    const char* paper;
    int page_length;
    std::vector<int> sheets;  // the lines of each printed page, its footer the last
  };
  const Case kCases[] = {
      {"a4", 66, {58, 66, 66, 40}},
      {"letter", 66, {58, 66, 66, 40}},
      {"letter", 66, {62, 70, 70}},  // a top margin of 8: pages longer than the page length
      {"a5", 66, {66, 30}},
      {"legal", 30, {26, 30}},
      {"a4", 0, {20}},
  };
  for (const Case& c : kCases) {
    const std::string name = std::string(c.paper) + " " + std::to_string(c.page_length);
    TempDir dir;
    PdfSettings settings = letter_settings(c.page_length);
    settings.paper = *find_paper(c.paper);
    const std::unique_ptr<PdfDevice> device_opened = opened(settings);
    PdfDevice& device = *device_opened;
    int byte = 0;
    for (std::size_t sheet = 0; sheet < c.sheets.size(); ++sheet) {
      for (int row = 1; row < c.sheets[sheet]; ++row) {
        // Every CP437 glyph somewhere, 80 columns wide; full blocks at both ends.
        std::string text(80, '\xDB');
        for (std::size_t i = 1; i + 1 < text.size(); ++i) text[i] = static_cast<char>(byte++ % 256 == ' ' ? 'x' : (byte - 1) % 256);
        line(device, row == 1 ? LineKind::kChapterHeading : LineKind::kPassage, text, 1);
      }
      footer(device, static_cast<int>(sheet) + 1);
      device.form_feed();
    }
    const auto pdf = write_pdf(dir, device);
    const auto pages = testing_support::pdf_words(pdf);
    ASSERT_EQ(c.sheets.size(), pages.size()) << name;
    const double pitch = line_pitch(pages[0]);
    const double size = pages[0].words[0].y_max - pages[0].words[0].y_min;
    for (std::size_t sheet = 0; sheet < pages.size(); ++sheet) {
      const std::string where = name + " sheet " + std::to_string(sheet + 1);
      const auto& page = pages[sheet];
      const auto ink = testing_support::pdf_ink_box(pdf, static_cast<int>(sheet) + 1);
      ASSERT_FALSE(ink.empty) << where;
      EXPECT_GE(ink.left, kTenMm) << where;
      EXPECT_GE(ink.top, kTenMm) << where;
      EXPECT_LE(ink.right, page.width - kTenMm) << where;
      EXPECT_LE(ink.bottom, page.height - kTenMm) << where;
      EXPECT_NEAR(page.width, ink.left + ink.right, 1.5) << where << ": the columns in the middle";
      EXPECT_NEAR(pitch, line_pitch(page), 0.01) << where;
      for (const auto& word : page.words) {
        EXPECT_NEAR(size, word.y_max - word.y_min, 0.01) << where;
      }
    }
    // The sheet holds the longest page, and no fewer lines than the page length.
    const int rows = std::max(c.page_length > 0 ? c.page_length : 66, *std::max_element(c.sheets.begin(), c.sheets.end()));
    EXPECT_GT(rows * pitch, pages[0].height - 2 * kTenMm - 2 * pitch) << name << ": the sheet's lines fill it";
    EXPECT_LT(rows * pitch, pages[0].height - 2 * kTenMm) << name;
  }
}

// A page's footer stands at the foot of the sheet, at the same height on every
// sheet, however many lines its page has (the first page is shorter by its top
// margin, a page ended early has fewer); the other lines stand from the top in
// their order.
TEST(PdfDevice, TheFooterStandsAtOneHeightOnEverySheet) {
  struct Sheet {
    int lines_before_footer;  // text lines, then blank lines up to this count
    int text_lines;
    int lines_after_footer;
  };
  const std::vector<Sheet> kSheets = {
      {57, 10, 0},  // the first page: its top margin is counted
      {65, 60, 0},  // a full page
      {65, 3, 0},   // ended early by a keep rule
      {4, 4, 0},    // ended at once: the footer right after the text
      {60, 20, 1},  // a line after the footer: the footer stands above it
  };
  TempDir dir;
  const std::unique_ptr<PdfDevice> device_opened = opened(letter_settings(66));
  PdfDevice& device = *device_opened;
  for (std::size_t s = 0; s < kSheets.size(); ++s) {
    for (int row = 0; row < kSheets[s].lines_before_footer; ++row) {
      if (row < kSheets[s].text_lines) {
        line(device, LineKind::kPassage, "line" + std::to_string(row + 1));
      } else {
        line(device, LineKind::kBlank, "", 1);
      }
    }
    footer(device, static_cast<int>(s) + 1);
    for (int row = 0; row < kSheets[s].lines_after_footer; ++row) line(device, LineKind::kPassage, "after");
    device.form_feed();
  }
  const auto pages = testing_support::pdf_words(write_pdf(dir, device));
  ASSERT_EQ(kSheets.size(), pages.size());
  std::optional<double> footer_y, first_y;
  for (std::size_t s = 0; s < pages.size(); ++s) {
    const auto& words = pages[s].words;
    const std::string sheet = "sheet " + std::to_string(s + 1);
    // Words in reading order: the text lines, "-", the number, "-", then what follows.
    ASSERT_EQ(static_cast<std::size_t>(kSheets[s].text_lines + 3 + kSheets[s].lines_after_footer), words.size())
        << sheet;
    for (int row = 0; row < kSheets[s].text_lines; ++row) {
      EXPECT_EQ("line" + std::to_string(row + 1), words[row].text) << sheet;
      if (row > 0) {
        EXPECT_GT(words[row].y_min, words[row - 1].y_min) << sheet;
      }
    }
    const auto number_at = std::find_if(words.begin(), words.end(),
                                        [&](const auto& word) { return word.text == std::to_string(s + 1); });
    ASSERT_NE(words.end(), number_at) << sheet;
    const auto& number = *number_at;
    if (!footer_y) footer_y = number.y_min;
    if (!first_y) first_y = words[0].y_min;
    if (kSheets[s].lines_after_footer == 0) {
      EXPECT_NEAR(*footer_y, number.y_min, 0.01) << sheet;
    }
    EXPECT_NEAR(*first_y, words[0].y_min, 0.01) << sheet;
    for (int row = 0; row < kSheets[s].text_lines; ++row) {
      EXPECT_LT(words[row].y_min, number.y_min) << sheet;
    }
    for (const auto& word : words) {
      if (word.text == "after") {
        EXPECT_GT(word.y_min, number.y_min) << sheet;
      }
    }
  }
}

// The document's language in its catalog, as cairo has no call for it.
std::string catalog_language(const std::filesystem::path& pdf) {
  const auto r = testing_support::run_program("mutool", {"show", pdf.string(), "trailer/Root/Lang"});
  return r.status == 0 ? r.out.substr(0, r.out.find_last_not_of("\n") + 1) : "mutool: " + r.err;
}

// The outline has an entry for each chapter heading (a heading of two lines
// is one entry) and one for the personal data page, each opening its sheet;
// the sheets' labels are their footers' numbers; the banner's texts (the
// title, then the names), the headings, passages and personal data are in
// the document's structure, the banner's frame, footers and separators are
// not, and a spaced-out title reads as its words. The metadata name the pair
// and the program, the catalog the language.
TEST(PdfDevice, OutlineLabelsStructureAndMetadata) {
  TempDir dir;
  PdfSettings settings = letter_settings(66);
  settings.subject = "Compatibility report for Margaret and Ben";
  settings.creator = "affinity 9.8.7";
  settings.lang = "pt-BR";
  const std::unique_ptr<PdfDevice> device_opened = opened(settings);
  PdfDevice& device = *device_opened;
  line(device, LineKind::kBlank, "", 1);
  line(device, LineKind::kBanner, "*******", 20);
  line(device, LineKind::kBanner, "* |   A F F I N I T Y   | *", 20);
  line(device, LineKind::kBanner, "* |   MARGARET   | *", 20);
  line(device, LineKind::kBlank, "", 1);
  line(device, LineKind::kChapterHeading, "INTRODUCTION");
  line(device, LineKind::kBlank, "", 1);
  line(device, LineKind::kPassage, "This report looks at");
  line(device, LineKind::kPassage, "Margaret and Ben.");
  footer(device, 1);
  device.form_feed();
  line(device, LineKind::kChapterHeading, "EMOTIONAL");
  line(device, LineKind::kBlank, "", 1);
  line(device, LineKind::kChapterHeading, "HARMONY");
  line(device, LineKind::kPersonHeading, "MARGARET:", 12);
  line(device, LineKind::kPassage, "You show your feelings.");
  line(device, LineKind::kBlank, "", 1);
  line(device, LineKind::kPassage, "Moods come quickly.");
  line(device, LineKind::kPairHeading, "MARGARET AND BEN:", 12);
  line(device, LineKind::kPassage, "A gentle warmth.");
  line(device, LineKind::kSeparator, "**********", 34);
  footer(device, 2);
  device.form_feed();
  line(device, LineKind::kPersonalData, "P E R S O N A L   D A T A");
  line(device, LineKind::kPersonalData, "BIRTH DATE:   01-19-1973");
  line(device, LineKind::kPersonalData, "BIRTH NAME:   MARGARET");
  footer(device, 3);
  device.form_feed();
  line(device, LineKind::kPassage, "a sheet without a footer");
  const auto pdf = write_pdf(dir, device);

  using testing_support::OutlineEntry;
  const std::vector<OutlineEntry> outline = {
      {"INTRODUCTION", 1}, {"EMOTIONAL HARMONY", 2}, {"PERSONAL DATA", 3}};
  EXPECT_EQ(outline, testing_support::pdf_outline(pdf));
  EXPECT_EQ((std::vector<std::string>{"1", "2", "3", "4"}), testing_support::pdf_page_labels(pdf, 4));
  {
    // Footers that count from elsewhere label their sheets so.
    const std::unique_ptr<PdfDevice> counted_opened = opened(letter_settings(66));
    PdfDevice& counted = *counted_opened;
    for (const int number : {7, 8}) {
      line(counted, LineKind::kPassage, "text");
      footer(counted, number);
      counted.form_feed();
    }
    line(counted, LineKind::kPassage, "a sheet without a footer");
    EXPECT_EQ((std::vector<std::string>{"7", "8", "9"}),
              testing_support::pdf_page_labels(write_pdf(dir, counted, "counted.pdf"), 3));
  }

  // pdfinfo -struct-text: each element, then its text quoted on the next line.
  std::vector<std::string> structure;
  std::istringstream tree(testing_support::pdf_structure(pdf));
  for (std::string text; std::getline(tree, text);) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start != std::string::npos) structure.push_back(text.substr(start));
  }
  const std::vector<std::string> expected = {
      "Document",
      "H (block)", "\"AFFINITY\"",
      "P (block)", "\"MARGARET\"",
      "H1 (block)", "\"INTRODUCTION\"",
      "P (block)",  "\"This report looks at Margaret and Ben.\"",
      "H1 (block)", "\"EMOTIONAL HARMONY\"",
      "H2 (block)", "\"MARGARET:\"",
      "P (block)",  "\"You show your feelings.\"",
      "P (block)",  "\"Moods come quickly.\"",
      "H2 (block)", "\"MARGARET AND BEN:\"",
      "P (block)",  "\"A gentle warmth.\"",
      "H1 (block)", "\"PERSONAL DATA\"",
      "P (block)",  "\"BIRTH DATE:   01-19-1973\"",
      "P (block)",  "\"BIRTH NAME:   MARGARET\"",
      "P (block)",  "\"a sheet without a footer\"",
  };
  EXPECT_EQ(expected, structure);

  EXPECT_EQ("yes", testing_support::pdf_info(pdf, "Tagged"));
  EXPECT_EQ("Affinity: Margaret and Ben", testing_support::pdf_info(pdf, "Title"));
  EXPECT_EQ("Compatibility report for Margaret and Ben", testing_support::pdf_info(pdf, "Subject"));
  EXPECT_EQ("affinity 9.8.7", testing_support::pdf_info(pdf, "Creator"));
  EXPECT_EQ("(pt-BR)", catalog_language(pdf));
  // Without a language the catalog names none.
  const std::unique_ptr<PdfDevice> plain = opened(letter_settings(66));
  line(*plain, LineKind::kPassage, "text");
  EXPECT_EQ("null", catalog_language(write_pdf(dir, *plain, "plain.pdf")).substr(0, 4));
}

// The structure leaves the picture as it is: the banner, a spaced-out
// heading and the personal data's title, tagged and read as words, are the
// same pixels as the same lines drawn whole outside the structure.
TEST(PdfDevice, TaggingTitlesLeavesTheSheetTheSamePicture) {
  const std::vector<std::pair<LineKind, std::string>> kLines = {
      {LineKind::kBanner, "******************************************************************"},
      {LineKind::kBanner, "* |                      A F F I N I T Y                       | *"},
      {LineKind::kBanner, "* |                    MARGARET ANNE PEARCE                    | *"},
      {LineKind::kChapterHeading, "S H A R E D   P U R P O S E"},
      {LineKind::kChapterHeading, "T W O   L I N E S"},
      {LineKind::kPassage, "A passage, after the heading."},
      {LineKind::kPersonalData, "                    P E R S O N A L   D A T A"},
      {LineKind::kPersonalData, "BIRTH NAME:   MARGARET"},
  };
  TempDir dir;
  std::vector<std::filesystem::path> pdfs;
  for (const bool tagged : {true, false}) {
    for (const char* paper : {"a4", "letter"}) {
      PdfSettings settings = letter_settings(66);
      settings.paper = *find_paper(paper);
      const std::unique_ptr<PdfDevice> device = opened(settings);
      for (const auto& [kind, text] : kLines) line(*device, tagged ? kind : LineKind::kSeparator, text);
      pdfs.push_back(write_pdf(dir, *device, std::string(tagged ? "tagged-" : "drawn-") + paper + ".pdf"));
    }
  }
  auto pixels = [&](const std::filesystem::path& pdf, const char* dpi) {
    const auto stem = dir / (pdf.stem().string() + "-" + dpi);
    const auto r = testing_support::run_program(
        "pdftoppm", {"-r", dpi, "-gray", "-singlefile", pdf.string(), stem.string()});
    EXPECT_EQ(0, r.status) << r.err;
    return testing_support::read_file(stem.string() + ".pgm");
  };
  for (const char* dpi : {"72", "150", "300"}) {
    EXPECT_TRUE(pixels(pdfs[0], dpi) == pixels(pdfs[2], dpi)) << "a4 at " << dpi << " dpi";
    EXPECT_TRUE(pixels(pdfs[1], dpi) == pixels(pdfs[3], dpi)) << "letter at " << dpi << " dpi";
  }
  const std::string structure = testing_support::pdf_structure(pdfs[0]);
  for (const char* words : {"\"AFFINITY\"", "\"MARGARET ANNE PEARCE\"", "\"SHARED PURPOSE TWO LINES\"", "\"PERSONAL DATA\""}) {
    EXPECT_NE(std::string::npos, structure.find(words)) << words << "\n" << structure;
  }
  // The page's text, as pdftotext lays it out, stays the printed line.
  EXPECT_NE(std::string::npos, testing_support::pdf_page_text(pdfs[0], 1).find("P E R S O N A L   D A T A"));
}

// A page longer than the page length (a large top margin) or wider than 80
// columns is drawn smaller, and still all of it is on its sheet.
TEST(PdfDevice, LongAndWidePagesStayOnTheirSheets) {
  struct Case {
    const char* name;
    int page_length;
    int lines;
    int width;
  };
  const Case kCases[] = {
      {"lines past the page length", 40, 90, 10},
      {"a line of 120 columns", 66, 20, 120},
      {"both", 20, 70, 132},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const std::unique_ptr<PdfDevice> device_opened = opened(letter_settings(c.page_length));
    PdfDevice& device = *device_opened;
    for (int row = 1; row <= c.lines; ++row) {
      std::string text = "r" + std::to_string(row);
      text += std::string(static_cast<std::size_t>(c.width) - text.size() - 1, '-') + "|";
      device.print_line(text, 1);
    }
    device.form_feed();
    const auto pages = testing_support::pdf_words(write_pdf(dir, device));
    ASSERT_EQ(1u, pages.size()) << c.name;
    const auto& page = pages[0];
    ASSERT_EQ(static_cast<std::size_t>(c.lines), page.words.size()) << c.name;
    for (const auto& word : page.words) {
      EXPECT_GE(word.x_min, 0.0) << c.name << ": " << word.text;
      EXPECT_LE(word.x_max, page.width) << c.name << ": " << word.text;
      EXPECT_GE(word.y_min, -kOverhang) << c.name << ": " << word.text;
      EXPECT_LE(word.y_max, page.height + kOverhang) << c.name << ": " << word.text;
    }
    EXPECT_EQ("r" + std::to_string(c.lines), page.words.back().text.substr(0, 1 + std::to_string(c.lines).size()));
  }
}

// The longest runs of dark pixels, down one pixel column and along one pixel
// row, of a page drawn at 300 dots per inch.
struct DarkRuns {
  int down = 0;
  int along = 0;
};

DarkRuns dark_runs(const TempDir& dir, const std::filesystem::path& pdf, int page) {
  const std::string number = std::to_string(page);
  const auto stem = dir / ("page" + number);
  const auto result = testing_support::run_program(
      "pdftoppm", {"-r", "300", "-gray", "-singlefile", "-f", number, "-l", number, pdf.string(), stem.string()});
  if (result.status != 0) throw std::runtime_error("pdftoppm: " + result.err);
  const std::string image = testing_support::read_file(stem.string() + ".pgm");
  // Binary PGM: "P5", width, height, maximum value, one whitespace, the pixels.
  std::istringstream header(image);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  header >> magic >> width >> height >> maximum;
  const auto start = static_cast<std::size_t>(header.tellg()) + 1;
  auto dark = [&](int x, int y) {
    return static_cast<unsigned char>(image[start + static_cast<std::size_t>(y) * width + x]) < 128;
  };
  DarkRuns runs;
  for (int x = 0; x < width; ++x) {
    for (int y = 0, run = 0; y < height; ++y) {
      run = dark(x, y) ? run + 1 : 0;
      runs.down = std::max(runs.down, run);
    }
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0, run = 0; x < width; ++x) {
      run = dark(x, y) ? run + 1 : 0;
      runs.along = std::max(runs.along, run);
    }
  }
  return runs;
}

// Box-drawing characters join: a vertical bar on three lines is one unbroken
// stroke three times as long as the bar of one line, and so is a horizontal
// bar of four columns against the bar of one.
TEST(PdfDevice, BoxLinesJoinUp) {
  struct Case {
    const char* paper;
    int page_length;
  };
  const Case kCases[] = {{"letter", 66}, {"a4", 66}, {"a4", 72}, {"letter", 30}, {"a4", 120}};
  for (const Case& c : kCases) {
    TempDir dir;
    PdfSettings settings = letter_settings(c.page_length);
    settings.paper = *find_paper(c.paper);
    const std::unique_ptr<PdfDevice> device_opened = opened(settings);
    PdfDevice& device = *device_opened;
    for (int row = 0; row < 3; ++row) device.print_line("\xB3", 1);
    device.print_line("\xC4\xC4\xC4\xC4", 1);
    device.form_feed();
    device.print_line("\xB3", 1);
    device.print_line("", 1);
    device.print_line("\xC4", 1);
    device.form_feed();
    const auto pdf = write_pdf(dir, device);
    const DarkRuns joined = dark_runs(dir, pdf, 1);
    const DarkRuns single = dark_runs(dir, pdf, 2);
    // Three cells and the strokes' overhang past the outer two: a seam
    // between two lines would break it below 2.1 times the single bar.
    EXPECT_GE(10 * joined.down, 29 * single.down) << c.paper << " " << c.page_length;
    EXPECT_GE(joined.along, 4 * single.along - 8) << c.paper << " " << c.page_length;
  }
}

TEST(PdfDevice, TheSameDocumentWithACreationTimeIsTheSameBytes) {
  auto render = [](std::optional<long long> when) {
    PdfSettings settings = letter_settings();
    settings.creation_time = when;
    const std::unique_ptr<PdfDevice> device_opened = opened(settings);
    PdfDevice& device = *device_opened;
    device.print_line("same", 6);
    device.form_feed();
    return device.finish();
  };
  const std::string first = render(1700000000);
  EXPECT_EQ(first, render(1700000000));
  EXPECT_NE(first, render(1800000000));

  TempDir dir;
  testing_support::write_file(dir / "dated.pdf", first);
  EXPECT_EQ("2023-11-14T22:13:20Z", testing_support::pdf_info(dir / "dated.pdf", "CreationDate"));
  EXPECT_EQ("Affinity: Margaret and Ben", testing_support::pdf_info(dir / "dated.pdf", "Title"));
}

TEST(PdfDevice, PagesAreCountedAsTheyEnd) {
  const std::unique_ptr<PdfDevice> device_opened = opened(letter_settings());
  PdfDevice& device = *device_opened;
  EXPECT_EQ(0, device.page_count());
  device.send_raw("\x1B@");
  EXPECT_EQ(0, device.page_count());
  device.print_line("one", 1);
  EXPECT_EQ(1, device.page_count());
  device.form_feed();
  EXPECT_EQ(1, device.page_count());
  device.print_line("two, never ended by a form feed", 1);
  EXPECT_EQ(2, device.page_count());
  TempDir dir;
  EXPECT_EQ("2", testing_support::pdf_info(write_pdf(dir, device), "Pages"));
}

// The font is DejaVu Sans Mono's own file when it is there and holds that
// font; else fontconfig's, whose closest font for a missing family is refused.
TEST(PdfDevice, TheFontFileIsTheKnownOneElseFontconfigs) {
  struct Case {
    const char* name;
    std::string font_file;
    bool fontconfig_has_fonts;
    bool found;
  };
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
  const Case kCases[] = {
      {"the known file, fontconfig not asked", kKnownFontFile, false, true},
      {"no known file: fontconfig's", "", true, true},
      {"a missing known file: fontconfig's", dejavu + "NoSuchFont.ttf", true, true},
      {"another family in the file: fontconfig's", dejavu + "DejaVuSans.ttf", true, true},
      {"another face of the family: fontconfig's", dejavu + "DejaVuSansMono-Bold.ttf", true, true},
      {"not a font: fontconfig's", "/etc/hostname", true, true},
      {"no known file, fontconfig without fonts", "", false, false},
      {"another family, fontconfig without fonts", dejavu + "DejaVuSans.ttf", false, false},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    testing_support::write_file(dir / "fonts.conf",
                                "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" + (dir / "cache").string() +
                                    "</cachedir></fontconfig>\n");
    if (!c.fontconfig_has_fonts) ::setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
    PdfSettings settings = letter_settings();
    settings.font_file = c.font_file;
    try {
      const std::unique_ptr<PdfDevice> device_opened = opened(settings);
      PdfDevice& device = *device_opened;
      device.print_line("text", 1);
      const std::string fonts = testing_support::pdf_fonts(write_pdf(dir, device));
      EXPECT_TRUE(c.found) << c.name;
      EXPECT_TRUE(std::regex_search(fonts, std::regex("\\+DejaVuSansMono +TrueType"))) << c.name << ": " << fonts;
    } catch (const RunError& e) {
      EXPECT_FALSE(c.found) << c.name << ": " << e.what();
      EXPECT_NE(std::string::npos, std::string(e.what()).find("DejaVu Sans Mono is not installed")) << e.what();
    }
    ::unsetenv("FONTCONFIG_FILE");
  }
}

// The system's paper size: PAPERSIZE, the file PAPERCONF names, the system's
// file, the default, each passed over with a warning when it names no size.
// A size file is read only when it is a regular file (a device or FIFO there
// could crash or block the reader).
TEST(PdfDevice, TheSystemPaperSizeTakesTheFirstSourceThatNamesOne) {
  TempDir dir;
  const std::string system_file = (dir / "papersize").string();
  const std::string conf = (dir / "conf").string();
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    std::optional<std::string> papersize;
    std::optional<std::string> paperconf;
    std::optional<std::string> conf_text;    // written to `conf`
    std::optional<std::string> system_text;  // written to the system's file; none: no file
    const char* paper;
    std::string warning;
  };
  const std::string from_system = "; the sheets are a5 (" + system_file + ")";
  const Case kCases[] = {
      {"a4", {}, {}, "a5\n", "a4", ""},
      {"Letter", {}, {}, "a5\n", "letter", ""},
      {"xyz", {}, {}, "a5\n", "a5", "warning: PAPERSIZE \"xyz\" is not a paper size" + from_system},
      {"a4 ", {}, {}, "a5\n", "a5", "warning: PAPERSIZE \"a4 \" is not a paper size" + from_system},
      {"", {}, {}, "a5\n", "a5", "warning: PAPERSIZE \"\" is not a paper size" + from_system},
      {"\x1b]0;x\x07", {}, {}, "a5\n", "a5",
       "warning: PAPERSIZE \"\\x1B]0;x\\x07\" is not a paper size" + from_system},
      {{}, conf, "# the office's paper\n\n   b5  extra\n", "a5\n", "b5", ""},
      {{}, conf, "bogus\n", "a5\n", "a5", "warning: PAPERCONF " + conf + " names \"bogus\", not a paper size" + from_system},
      {{}, conf, "", "a5\n", "a5", "warning: PAPERCONF " + conf + ": names no paper size" + from_system},
      {{}, (dir / "missing").string(), {}, "a5\n", "a5",
       "warning: PAPERCONF " + (dir / "missing").string() + ": No such file or directory" + from_system},
      {{}, "/dev/zero", {}, "a5\n", "a5", "warning: PAPERCONF /dev/zero: not a regular file" + from_system},
      {{}, fifo, {}, "a5\n", "a5", "warning: PAPERCONF " + fifo + ": not a regular file" + from_system},
      {{}, (dir / "folder").string(), {}, "a5\n", "a5",
       "warning: PAPERCONF " + (dir / "folder").string() + ": not a regular file" + from_system},
      {"", {}, {}, {}, "letter", "warning: PAPERSIZE \"\" is not a paper size; the sheets are letter (the default)"},
      {{}, {}, {}, "a5\n", "a5", ""},
      {{}, {}, {}, {}, "letter", ""},
      {{}, {}, {}, "xyz\n", "letter",
       "warning: " + system_file + " names \"xyz\", not a paper size; the sheets are letter (the default)"},
      {"xyz", "/dev/zero", {}, "a5\n", "a5",
       "warning: PAPERSIZE \"xyz\" is not a paper size; PAPERCONF /dev/zero: not a regular file" + from_system},
  };
  for (const Case& c : kCases) {
    const std::string name = "PAPERSIZE " + c.papersize.value_or("(unset)") + ", PAPERCONF " +
                             c.paperconf.value_or("(unset)") + ", the system's file " +
                             c.system_text.value_or("(none)");
    std::filesystem::remove(system_file);
    if (c.system_text) testing_support::write_file(system_file, *c.system_text);
    if (c.conf_text) testing_support::write_file(conf, *c.conf_text);
    PaperSources sources;
    sources.papersize = c.papersize;
    sources.paperconf = c.paperconf;
    sources.papersize_file = system_file;
    const SystemPaper paper = system_paper(sources);
    EXPECT_EQ(c.paper, paper.size.name) << name;
    EXPECT_EQ(c.warning, paper.warning) << name;
  }
}

TEST(PdfDevice, PaperSizesComeFromTheSystemTable) {
  const auto letter = find_paper("Letter");
  ASSERT_TRUE(letter);
  EXPECT_EQ(612, letter->width);
  EXPECT_EQ(792, letter->height);
  const auto a4 = find_paper("a4");
  ASSERT_TRUE(a4);
  EXPECT_NEAR(595.28, a4->width, 0.01);
  EXPECT_FALSE(find_paper("no-such-paper"));
  EXPECT_TRUE(find_paper(system_paper(paper_sources_from_environment()).size.name));
}

}  // namespace
}  // namespace pdf

}  // namespace affinity
