/*
 * Prints the same three lines through the HTML device and the PDF device and checks where a
 * brand's texts and logo end up in the finished document. The tests build a brand in memory or
 * load the sample, hand it to the device before the first line is printed, and examine what
 * finish() gives. The page is searched as a string, while the PDF is written to a temporary folder
 * and read back as words, page text and an ink box. Where a test needs the unbranded result, a
 * null brand goes through the same helper, so the brand is the only difference.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "affinity/errors.h"
#include "brand/brand.h"
#include "html/html_device.h"
#include "pdf/pdf_device.h"
#include "support/pdf_tools.h"
#include "support/program.h"

// The brand on the documents a client keeps: its texts as each document
// writes text, and its place on them.
namespace affinity {
namespace {

using testing_support::TempDir;

const std::filesystem::path kSampleBrand = std::filesystem::path(AFFINITY_SOURCE_DIR) / "samples/brand/brand.json";

// A brand whose every text holds what HTML and PDF must write as text.
std::shared_ptr<const Brand> awkward_brand() {
  auto brand = std::make_shared<Brand>();
  brand->name = "Vos & <Zoon>";
  brand->subtitle = "\"Readings\" since '98";
  brand->contact = {"<script>alert(1)</script>", "a&b@example.org"};
  brand->footer = "Prepared by \"Clara\" & co";
  brand->accent = "#7a3e9d";
  return brand;
}

void print_sample_lines(Printer& printer) {
  printer.print(PrintedLine{LineKind::kBanner, "AFFINITY", 30});
  printer.print(PrintedLine{LineKind::kChapterHeading, "WORK", 1, false, 0, 0, "2P1"});
  printer.print(PrintedLine{LineKind::kPassage, "The work you share.", 1});
}

std::string branded_page(const std::shared_ptr<const Brand>& brand) {
  html::HtmlSettings settings;
  settings.title = "Affinity: Margaret and Ben";
  html::HtmlDevice device(settings);
  // The brand goes in before any line is printed; with a null pointer take_brand is not called at
  // all.
  if (brand) device.take_brand(brand);
  print_sample_lines(device);
  return device.finish();
}

TEST(BrandOnThePage, EveryTextIsEscapedInTheHeadAndTheFooter) {
  const std::string page = branded_page(awkward_brand());
  // In element text &, < and > become entities, while quotes and the apostrophe stay as they are.
  for (const char* shown : {"<p class=\"brand-name\">Vos &amp; &lt;Zoon&gt;</p>",
                            "<p class=\"brand-subtitle\">\"Readings\" since '98</p>",
                            "<footer>\n<p class=\"brand-name\">Prepared by \"Clara\" &amp; co</p>\n"
                            "<address>&lt;script&gt;alert(1)&lt;/script&gt;<br>a&amp;b@example.org</address>\n"
                            "</footer>",
                            ":root { --brand: #7a3e9d; }"}) {
    EXPECT_NE(std::string::npos, page.find(shown)) << shown;
  }
  // The escaped forms do not contain these strings: a&amp;b@ has no a&b@ in it, so a match means
  // that a text went in raw.
  for (const char* raw : {"<Zoon>", "<script>", "a&b@"}) EXPECT_EQ(std::string::npos, page.find(raw)) << raw;
  // The brand's block heads the page, its footer ends it.
  EXPECT_LT(page.find("<header>\n<div class=\"brand\">"), page.find("<h1>"));
  // A missing first string gives npos, the largest size_t, and so fails the comparison.
  EXPECT_LT(page.find("</main>\n<footer>"), page.find("</body>"));
}

TEST(BrandOnThePage, TheLogoIsCarriedInThePageAndAPageWithoutABrandHasNoneOfIt) {
  auto brand = std::make_shared<Brand>(brand::load(kSampleBrand.string()));
  const std::string page = branded_page(brand);
  const std::size_t logo = page.find("<img src=\"data:image/svg+xml;base64,PHN2ZyB4bWxucz0i");
  ASSERT_NE(std::string::npos, logo);
  // The search starts at the logo's own tag, so the size is looked for after the image data has
  // begun.
  EXPECT_NE(std::string::npos, page.find("\" alt=\"\" width=\"120\" height=\"80\">", logo));

  const std::string plain = branded_page(nullptr);
  // The bare word brand covers the class names and the --brand style property alike.
  for (const char* part : {"brand", "<footer", "<img", "<address"}) {
    EXPECT_EQ(std::string::npos, plain.find(part)) << part;
  }
}

std::filesystem::path branded_pdf(const TempDir& dir, const std::shared_ptr<const Brand>& brand,
                                  const std::string& paper = "a4") {
  pdf::PdfSettings settings;
  // The result is dereferenced unchecked, so the paper must be a name that find_paper knows.
  settings.paper = *pdf::find_paper(paper);
  settings.title = "Affinity: Margaret and Ben";
  settings.creation_time = 1700000000;
  std::unique_ptr<pdf::PdfDevice> device = pdf::PdfDevice::open(settings).or_throw<RunError>();
  if (brand) device->take_brand(brand);
  print_sample_lines(*device);
  // Ends the first sheet, so that the same lines printed again stand on a second one.
  device->form_feed();
  print_sample_lines(*device);
  // The file name is fixed, so two documents to be compared need two folders.
  const auto path = dir / "out.pdf";
  testing_support::write_file(path, device->finish());
  return path;
}

TEST(BrandOnThePdf, TheFirstSheetsTopMarginCarriesItsTextAsWritten) {
  TempDir dir;
  const std::vector<testing_support::PdfPage> pages = testing_support::pdf_words(branded_pdf(dir, awkward_brand()));
  ASSERT_EQ(2u, pages.size());
  std::string top;
  // Millimetres to PDF points, 72 to the inch: 25.4 mm would give 72.
  const double margin = pdf::kMarginMm * 72 / 25.4;
  for (const testing_support::PdfWord& word : pages[0].words) {
    // Heights count down from the top edge, so a word is in the margin when its lower edge is no
    // further down than the margin.
    if (word.y_max <= margin) top += (top.empty() ? "" : " ") + word.text;
  }
  EXPECT_EQ("Vos & <Zoon> · \"Readings\" since '98", top);
  for (const testing_support::PdfWord& word : pages[1].words) EXPECT_GT(word.y_min, margin) << word.text;
}

TEST(BrandOnThePdf, TheLogoStandsInTheMarginAndTheTextBelowIsTheSame) {
  TempDir dir;
  auto brand = std::make_shared<Brand>(brand::load(kSampleBrand.string()));
  const auto branded = branded_pdf(dir, brand, "letter");
  const double margin = pdf::kMarginMm * 72 / 25.4;
  const testing_support::InkBox ink = testing_support::pdf_ink_box(branded, 1);
  // One point of slack is allowed above the band; the next check wants the ink to begin more than
  // 10 points above the text area, where only the brand can have put it.
  EXPECT_GE(ink.top, pdf::kBrandBandTopMm * 72 / 25.4 - 1);
  EXPECT_LT(ink.top, margin - 10);
  // The second sheet is compared because the first holds the brand's own words. The lambda returns
  // the text by value, so it outlives the folder it was read from.
  EXPECT_EQ(testing_support::pdf_page_text(branded, 2), [&] {
    TempDir plain_dir;
    return testing_support::pdf_page_text(branded_pdf(plain_dir, nullptr, "letter"), 2);
  }());
}

}  // namespace
}  // namespace affinity
