#include "pdf/pdf_device.h"

#include <gtest/gtest.h>

#include <cmath>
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

std::filesystem::path write_pdf(const TempDir& dir, PdfDevice& device, const std::string& name = "out.pdf") {
  const auto path = dir / name;
  testing_support::write_file(path, device.finish());
  return path;
}

TEST(PdfDevice, LinesReadBackAsTheirCodePageTextAtTheirColumns) {
  TempDir dir;
  PdfDevice device(letter_settings());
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
  PdfDevice device(letter_settings());
  device.print_line("text", 1);
  const std::string fonts = testing_support::pdf_fonts(write_pdf(dir, device));
  // A subset's name is six capitals and a plus before the font's name.
  EXPECT_TRUE(std::regex_search(fonts, std::regex("[A-Z]{6}\\+DejaVuSansMono +TrueType +\\S+ +yes +yes"))) << fonts;
}

// 66 lines fill a Letter sheet at 6 lines per inch; 80 columns fit between
// the margins, in the middle of the sheet.
TEST(PdfDevice, SixtySixLinesOnLetterAreSixLinesPerInchAndEightyColumnsFit) {
  TempDir dir;
  PdfDevice device(letter_settings(66));
  for (int row = 1; row <= 66; ++row) device.print_line(row == 66 ? std::string(80, 'W') : "r" + std::to_string(row), 1);
  device.form_feed();
  const auto pages = testing_support::pdf_words(write_pdf(dir, device));
  ASSERT_EQ(1u, pages.size());
  const auto& page = pages[0];
  EXPECT_DOUBLE_EQ(612, page.width);
  EXPECT_DOUBLE_EQ(792, page.height);
  ASSERT_EQ(66u, page.words.size());
  for (std::size_t i = 1; i < page.words.size(); ++i) {
    EXPECT_NEAR(12.0, page.words[i].y_min - page.words[i - 1].y_min, 0.01) << "row " << i + 1;
  }
  const auto& widest = page.words.back();
  EXPECT_GE(widest.x_min, 18.0);
  EXPECT_LE(widest.x_max, 594.0);
  EXPECT_NEAR(page.width, widest.x_min + widest.x_max, 0.5);
  // Strokes reach a hair past their line (kOverhang) so that lines join.
  EXPECT_LE(widest.y_max, page.height + kOverhang);
  EXPECT_GE(page.words.front().y_min, -kOverhang);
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
    PdfDevice device(letter_settings(c.page_length));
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
    PdfDevice device(settings);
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
    EXPECT_GE(joined.down, 3 * single.down - 6) << c.paper << " " << c.page_length;
    EXPECT_GE(joined.along, 4 * single.along - 8) << c.paper << " " << c.page_length;
  }
}

TEST(PdfDevice, TheSameDocumentWithACreationTimeIsTheSameBytes) {
  auto render = [](std::optional<long long> when) {
    PdfSettings settings = letter_settings();
    settings.creation_time = when;
    PdfDevice device(settings);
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
  PdfDevice device(letter_settings());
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

// fontconfig gives its closest font when a family is missing; that is refused.
TEST(PdfDevice, AMissingFontIsAClearError) {
  TempDir dir;
  testing_support::write_file(dir / "fonts.conf",
                              "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" + (dir / "cache").string() +
                                  "</cachedir></fontconfig>\n");
  ::setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
  try {
    PdfDevice device(letter_settings());
    ADD_FAILURE() << "a device without its font";
  } catch (const RunError& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("DejaVu Sans Mono is not installed")) << e.what();
  }
  ::unsetenv("FONTCONFIG_FILE");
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
  EXPECT_TRUE(find_paper(system_paper().name));
}

}  // namespace
}  // namespace pdf

}  // namespace affinity
