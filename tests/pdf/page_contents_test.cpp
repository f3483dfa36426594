// Each page's drawing after cairo: black in DeviceGray, and what the
// structure leaves out marked as an artifact, with the same picture, the same
// text and the same structure.
#include "pdf/page_contents.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pdf/pdf_device.h"
#include "support/pdf_tools.h"
#include "support/print_fixture.h"
#include "support/program.h"

namespace affinity {

namespace pdf {
namespace {

using testing_support::TempDir;

TEST(PageContents, BlackIsGreyAndWhatTheStructureLeavesOutIsAnArtifact) {
  struct Case {
    const char* name;
    const char* content;
    std::optional<std::string> changed;  // nothing: not read as cairo writes a page
  };
  const Case kCases[] = {
      {"text outside the structure", "q\n0 0 0 rg /a0 gs\nBT\n(- 1 -)Tj\nET\nQ\n",
       "q\n0 g /a0 gs\n/Artifact BMC\nBT\n(- 1 -)Tj\nET\nEMC\nQ\n"},
      {"text in the structure", "/P << /MCID 0 >> BDC\nBT\n[(A)-602(B)]TJ\nET\nEMC\n",
       "/P << /MCID 0 >> BDC\nBT\n[(A)-602(B)]TJ\nET\nEMC\n"},
      {"operators in a string are its text", "BT\n(a \\) BT ET \\( EMC (DEBT) 0 0 0 rg)Tj\nET\n",
       "/Artifact BMC\nBT\n(a \\) BT ET \\( EMC (DEBT) 0 0 0 rg)Tj\nET\nEMC\n"},
      {"black strokes, and a colour stays", "0 0 0 RG 0.5 0.1 0 rg <00ff> Tj", "0 G 0.5 0.1 0 rg <00ff> Tj"},
      {"a path and an image outside the structure", "72 300 200 2 re f\nq /x5 Do Q\n",
       "/Artifact BMC\n72 300 200 2 re f\nEMC\nq /Artifact BMC\n/x5 Do\nEMC Q\n"},
      {"a clip draws nothing", "0 0 10 10 re W n", "0 0 10 10 re W n"},
      {"a string left open", "BT\n(- 1 -Tj\nET\n", std::nullopt},
      {"a sequence left open", "/P << /MCID 0 >> BDC\nBT\nET\n", std::nullopt},
      {"a text object in another", "BT\nBT\nET\nET\n", std::nullopt},
      {"a sequence inside text left out", "BT\n/P << /MCID 0 >> BDC\n(x)Tj\nEMC\nET\n", std::nullopt},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.changed, gray_text_and_artifacts(c.content)) << c.name;
}

extern "C" cairo_status_t append_to(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The FreeType face behind a cairo font face, released when cairo lets the
// font face go.
struct FreeTypeFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

extern "C" void release_face(void* data) {
  auto* font = static_cast<FreeTypeFace*>(data);
  if (font->face) FT_Done_Face(font->face);
  if (font->library) FT_Done_FreeType(font->library);
  delete font;
}

const cairo_user_data_key_t kFaceKey{};

// Two sheets drawn with cairo as the printout's are, in its face: a frame
// and a footer outside the structure, a heading and a passage in it, black;
// with `coloured`, a red rule between the passage and the footer.
std::string drawn_by_cairo(bool coloured) {
  auto* font = new FreeTypeFace;
  EXPECT_EQ(0, FT_Init_FreeType(&font->library));
  EXPECT_EQ(0, FT_New_Face(font->library, kKnownFontFile, 0, &font->face)) << kKnownFontFile;
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(font->face, 0);
  cairo_font_face_set_user_data(face, &kFaceKey, font, release_face);
  std::string pdf;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append_to, &pdf, 595.28, 841.89);
  cairo_t* cr = cairo_create(surface);
  cairo_set_font_face(cr, face);
  cairo_set_font_size(cr, 11);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_tag_begin(cr, "Document", "");
  for (const char* footer : {"- 1 -", "- 2 -"}) {
    auto show = [&](double y, const char* text) {
      cairo_move_to(cr, 72, y);
      cairo_show_text(cr, text);
    };
    show(72, "* +--------------------------------+ *");
    cairo_tag_begin(cr, "H1", "");
    show(120, "INTRODUCTION");
    cairo_tag_end(cr, "H1");
    cairo_tag_begin(cr, "P", "");
    show(150, "A DEBT (paid) BT ET \\ back.");
    show(165, "Margaret and Ben.");
    cairo_tag_end(cr, "P");
    if (coloured) {
      cairo_set_source_rgb(cr, 0.6, 0.1, 0.1);
      cairo_rectangle(cr, 72, 300, 200, 2);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
    }
    show(800, footer);
    cairo_show_page(cr);
  }
  cairo_tag_end(cr, "Document");
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(surface));
  cairo_surface_destroy(surface);
  cairo_font_face_destroy(face);
  return pdf;
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A document of cairo's, changed: the same pixels in colour at 72, 150 and
// 300 dpi, the same text and structure, one artifact for each thing drawn
// outside the structure; blended in grey when it is all grey.
TEST(PageContents, CairosDocumentStaysTheSamePictureTextAndStructure) {
  TempDir dir;
  for (const bool coloured : {false, true}) {
    const std::string name = coloured ? "coloured" : "grey";
    const std::string drawn = drawn_by_cairo(coloured);
    const std::optional<std::string> changed = with_gray_text_and_artifacts(drawn);
    ASSERT_TRUE(changed) << name;
    const auto before = dir / (name + "-before.pdf");
    const auto after = dir / (name + "-after.pdf");
    testing_support::write_file(before, drawn);
    testing_support::write_file(after, *changed);
    for (const char* dpi : {"72", "150", "300"}) {
      for (const auto& pdf : {before, after}) {
        const auto r = testing_support::run_program("pdftoppm", {"-r", dpi, pdf.string(), pdf.string()});
        ASSERT_EQ(0, r.status) << r.err;
      }
      for (const char* page : {"-1.ppm", "-2.ppm"}) {
        EXPECT_TRUE(testing_support::read_file(before.string() + page) ==
                    testing_support::read_file(after.string() + page))
            << name << " page" << page << " at " << dpi << " dpi";
      }
    }
    EXPECT_EQ(testing_support::pdf_structure(before), testing_support::pdf_structure(after)) << name;
    EXPECT_NE(std::string::npos, testing_support::pdf_structure(after).find("\"INTRODUCTION\"")) << name;
    for (const int page : {1, 2}) {
      EXPECT_EQ(testing_support::pdf_page_text(before, page), testing_support::pdf_page_text(after, page)) << name;
      const std::string content = testing_support::pdf_page_content(after, page);
      EXPECT_EQ(std::string::npos, content.find("0 0 0 rg")) << name << "\n" << content;
      EXPECT_NE(std::string::npos, content.find("0 g")) << name << "\n" << content;
      // The frame, the footer, and the rule.
      EXPECT_EQ(coloured ? 3u : 2u, count(content, "/Artifact BMC")) << name << "\n" << content;
      EXPECT_EQ(count(content, "BDC") + count(content, "BMC"), count(content, "EMC")) << name << "\n" << content;
    }
    EXPECT_EQ(coloured ? 2u : 0u, count(*changed, "/CS /DeviceRGB")) << name;
    EXPECT_EQ(coloured ? 0u : 2u, count(*changed, "/CS /DeviceGray")) << name;
  }
}

// The printout's PDF: on every sheet the black is grey, and each footer, each
// separator and the banner's frame is drawn as an artifact.
TEST(PageContents, ThePrintoutsFootersSeparatorsAndFrameAreArtifactsInGrey) {
  using namespace print_testing;
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  const auto r = report(record, {"--printer", (dir / "report.pdf").string()});
  ASSERT_EQ(0, r.status) << r.err;
  const auto pdf = dir / "report.pdf";
  const int pages = std::stoi(testing_support::pdf_info(pdf, "Pages"));
  ASSERT_EQ(5, pages);
  int separators = 0;
  for (int page = 1; page <= pages; ++page) {
    const std::string content = testing_support::pdf_page_content(pdf, page);
    EXPECT_EQ(std::string::npos, content.find(" rg")) << "page " << page;
    EXPECT_NE(std::string::npos, content.find("0 g")) << "page " << page;
    // Each text outside the structure lies in an artifact: after its last
    // "/Artifact BMC", with no EMC between.
    auto in_artifact = [&](std::size_t at) {
      const std::size_t opened = content.rfind("/Artifact BMC", at);
      return opened != std::string::npos && content.find("EMC", opened) > at;
    };
    const std::string footer = "(- " + std::to_string(page) + " -)";
    ASSERT_NE(std::string::npos, content.find(footer)) << "page " << page;
    EXPECT_TRUE(in_artifact(content.find(footer))) << "page " << page << "\n" << content;
    for (std::size_t at = content.find("(**********)"); at != std::string::npos;
         at = content.find("(**********)", at + 1), ++separators) {
      EXPECT_TRUE(in_artifact(at)) << "page " << page << "\n" << content;
    }
    if (page == 1) {
      EXPECT_TRUE(in_artifact(content.find("(* +---"))) << content;
    }
  }
  EXPECT_GT(separators, 0);
}

}  // namespace
}  // namespace pdf

}  // namespace affinity
