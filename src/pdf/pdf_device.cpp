#include "pdf/pdf_device.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <paper.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>

#include "base/cp437.h"
#include "affinity/errors.h"

namespace affinity::pdf {
namespace {

const char kFontFamily[] = "DejaVu Sans Mono";
constexpr int kColumns = 80;              // columns that fill the sheet's width
constexpr double kSideMargin = 18;        // points left and right of the columns
constexpr int kDefaultPageLength = 66;    // lines per sheet when the record gives none
constexpr unsigned char kFullBlock = 219;
constexpr double kStrokeOverhang = 0.015;  // of the full block's height, above and below

RunError pdf_failure(const std::string& what) {
  return RunError("cannot make the PDF pages: " + what);
}

// "YYYY-MM-DDThh:mm:ssZ", the form cairo writes as the creation date.
std::string iso_time(long long seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  if (::gmtime_r(&time, &utc) == nullptr) return {};
  std::array<char, 32> text{};
  const std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text.data(), length);
}

// The font file fontconfig gives for the family, and its face index.
struct FontFile {
  std::string path;
  int index = 0;
};

// fontconfig gives its closest match when a family is missing, so the family
// of the match is checked.
FontFile find_font_file() {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) throw pdf_failure("fontconfig cannot be set up");
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFontFamily));
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOOK);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);

  FontFile font;
  std::string family;
  FcChar8* value = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch)
    family = reinterpret_cast<const char*>(value);
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch)
    font.path = reinterpret_cast<const char*>(value);
  if (match != nullptr) FcPatternGetInteger(match, FC_INDEX, 0, &font.index);
  if (match != nullptr) FcPatternDestroy(match);
  FcConfigDestroy(config);

  if (family != kFontFamily || font.path.empty()) {
    throw pdf_failure(std::string("the font ") + kFontFamily + " is not installed" +
                      (family.empty() ? "" : " (the closest font is " + family + ")") +
                      "; install fonts-dejavu-core");
  }
  return font;
}

// The FreeType library and face behind a cairo font face. cairo may keep the
// font face (and so the face) past the document, in its caches; both are
// released only when cairo lets the font face go.
struct FreeTypeFont {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

extern "C" void release_freetype_font(void* data) {
  auto* font = static_cast<FreeTypeFont*>(data);
  if (font->face) FT_Done_Face(font->face);
  if (font->library) FT_Done_FreeType(font->library);
  delete font;
}

const cairo_user_data_key_t kFreeTypeFontKey{};

extern "C" cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::optional<PaperSize> find_paper(const std::string& name) {
  paperinit();
  std::optional<PaperSize> size;
  if (const struct paper* info = paperinfo(name.c_str())) {
    size = PaperSize{papername(info), paperpswidth(info), paperpsheight(info)};
  }
  paperdone();
  return size;
}

PaperSize system_paper() {
  paperinit();
  char* name = systempapername();
  const struct paper* info = paperinfo(name ? name : defaultpapername());
  if (info == nullptr) info = paperinfo(defaultpapername());
  std::free(name);
  // libpaper's own table always holds its default size.
  PaperSize size = info ? PaperSize{papername(info), paperpswidth(info), paperpsheight(info)}
                        : PaperSize{"a4", 595, 842};
  paperdone();
  return size;
}

std::vector<std::string> paper_names() {
  paperinit();
  std::vector<std::string> names;
  for (const struct paper* info = paperfirst(); info != nullptr; info = papernext(info)) {
    names.emplace_back(papername(info));
  }
  paperdone();
  return names;
}

// What cairo draws with. The surface writes the document into `pdf`.
struct PdfDevice::Render {
  std::string pdf;
  cairo_surface_t* surface = nullptr;
  cairo_t* cairo = nullptr;
  cairo_font_face_t* font_face = nullptr;
  // The font's glyph for each CP437 byte, 0 for a blank.
  std::array<unsigned long, 256> glyph{};
  // The UTF-8 text each byte stands for, for text taken from the PDF.
  std::array<std::string, 256> glyph_text;
  // Per em: the advance of a column, and a line's cell above and below the baseline.
  double advance = 0.6;
  double ascent = 0.8;
  double descent = 0.2;

  ~Render() {
    if (cairo) cairo_destroy(cairo);
    if (surface) cairo_surface_destroy(surface);
    if (font_face) cairo_font_face_destroy(font_face);
  }
};

PdfDevice::PdfDevice(PdfSettings settings) : settings_(std::move(settings)), render_(std::make_unique<Render>()) {
  if (settings_.page_length <= 0) settings_.page_length = kDefaultPageLength;
  const FontFile font_file = find_font_file();

  auto* font = new FreeTypeFont;
  if (FT_Init_FreeType(&font->library) != 0) {
    release_freetype_font(font);
    throw pdf_failure("FreeType cannot be set up");
  }
  if (FT_New_Face(font->library, font_file.path.c_str(), font_file.index, &font->face) != 0) {
    release_freetype_font(font);
    throw pdf_failure(font_file.path + ": the font cannot be loaded");
  }
  const FT_Face face = font->face;
  Render& r = *render_;
  r.font_face = cairo_ft_font_face_create_for_ft_face(face, 0);
  if (cairo_font_face_set_user_data(r.font_face, &kFreeTypeFontKey, font, release_freetype_font) !=
      CAIRO_STATUS_SUCCESS) {
    release_freetype_font(font);
    throw pdf_failure("cairo cannot hold the font");
  }

  // A line's cell is a little lower than the full block: the box-drawing
  // strokes reach past its top and bottom, so that lines join up without a
  // seam however a viewer rounds them to pixels.
  const double units = face->units_per_EM;
  if (FT_Load_Char(face, base::cp437_glyph(kFullBlock), FT_LOAD_NO_SCALE) == 0) {
    const FT_Glyph_Metrics& block = face->glyph->metrics;
    const double overhang = kStrokeOverhang * static_cast<double>(block.height);
    r.ascent = (static_cast<double>(block.horiBearingY) - overhang) / units;
    r.descent = (static_cast<double>(block.height - block.horiBearingY) - overhang) / units;
  }
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t code_point = base::cp437_glyph(static_cast<unsigned char>(byte));
    if (code_point == U' ') continue;
    r.glyph[byte] = FT_Get_Char_Index(face, code_point);
    if (r.glyph[byte] == 0) {
      throw pdf_failure(font_file.path + ": the font has no glyph for character " + std::to_string(byte));
    }
    base::append_utf8(r.glyph_text[byte], code_point);
  }
  if (FT_Load_Glyph(face, static_cast<FT_UInt>(r.glyph['M']), FT_LOAD_NO_SCALE) == 0) {
    r.advance = face->glyph->advance.x / units;
  }

  r.surface = cairo_pdf_surface_create_for_stream(append_to_string, &r.pdf, settings_.paper.width,
                                                  settings_.paper.height);
  cairo_pdf_surface_set_metadata(r.surface, CAIRO_PDF_METADATA_TITLE, settings_.title.c_str());
  cairo_pdf_surface_set_metadata(r.surface, CAIRO_PDF_METADATA_CREATOR, "affinity");
  if (settings_.creation_time) {
    const std::string date = iso_time(*settings_.creation_time);
    cairo_pdf_surface_set_metadata(r.surface, CAIRO_PDF_METADATA_CREATE_DATE, date.c_str());
  }
  r.cairo = cairo_create(r.surface);
  if (cairo_status(r.cairo) != CAIRO_STATUS_SUCCESS) {
    throw pdf_failure(cairo_status_to_string(cairo_status(r.cairo)));
  }
  cairo_set_font_face(r.cairo, r.font_face);
}

PdfDevice::~PdfDevice() = default;

void PdfDevice::send_raw(std::string_view) {}

void PdfDevice::print_line(std::string_view text, int column) {
  page_.push_back(Line{std::max(column, 1), std::string(text)});
}

void PdfDevice::form_feed() { draw_page(); }

int PdfDevice::page_count() const { return pages_drawn_ + (page_.empty() ? 0 : 1); }

// The sheet holds the page length in lines from top to bottom (66 lines on
// Letter are 6 lines per inch), each line a cell as high as the font's full
// block, so that box-drawing characters join up. 80 columns fit between the
// side margins; when they would not, the glyphs are made narrower. A page with
// more lines or wider lines than that is drawn smaller to fit its sheet.
void PdfDevice::draw_page() {
  Render& r = *render_;
  const double width = settings_.paper.width;
  const double height = settings_.paper.height;
  double columns = kColumns;
  for (const Line& line : page_) {
    columns = std::max(columns, static_cast<double>(line.column - 1) + static_cast<double>(line.text.size()));
  }
  const double rows = std::max<double>(settings_.page_length, static_cast<double>(page_.size()));
  const double pitch = height / rows;
  const double size_y = pitch / (r.ascent + r.descent);
  const double size_x = std::min(size_y, (width - 2 * kSideMargin) / columns / r.advance);
  const double step = size_x * r.advance;
  const double left = (width - step * columns) / 2;

  cairo_matrix_t matrix;
  cairo_matrix_init_scale(&matrix, size_x, size_y);
  cairo_set_font_matrix(r.cairo, &matrix);
  cairo_set_source_rgb(r.cairo, 0, 0, 0);

  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::string utf8;
  for (std::size_t row = 0; row < page_.size(); ++row) {
    const Line& line = page_[row];
    const double baseline = static_cast<double>(row) * pitch + r.ascent * size_y;
    glyphs.clear();
    clusters.clear();
    utf8.clear();
    for (std::size_t i = 0; i < line.text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(line.text[i]);
      if (r.glyph[byte] == 0) continue;
      const double x = left + (static_cast<double>(line.column - 1) + static_cast<double>(i)) * step;
      glyphs.push_back(cairo_glyph_t{r.glyph[byte], x, baseline});
      clusters.push_back(cairo_text_cluster_t{static_cast<int>(r.glyph_text[byte].size()), 1});
      utf8 += r.glyph_text[byte];
    }
    if (glyphs.empty()) continue;
    cairo_show_text_glyphs(r.cairo, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                           static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                           cairo_text_cluster_flags_t{});
  }
  cairo_show_page(r.cairo);
  page_.clear();
  ++pages_drawn_;
}

std::string PdfDevice::finish() {
  Render& r = *render_;
  if (r.cairo == nullptr) throw pdf_failure("the document is already finished");
  if (!page_.empty() || pages_drawn_ == 0) draw_page();
  cairo_destroy(r.cairo);
  r.cairo = nullptr;
  cairo_surface_finish(r.surface);
  const cairo_status_t status = cairo_surface_status(r.surface);
  if (status != CAIRO_STATUS_SUCCESS) throw pdf_failure(cairo_status_to_string(status));
  return std::move(r.pdf);
}

}  // namespace affinity::pdf
