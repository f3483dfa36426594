#include "pdf/pdf_device.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <paper.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/cp437.h"
#include "brand/brand.h"
#include "base/spaced_title.h"
#include "pdf/catalog_language.h"
#include "pdf/page_contents.h"
#include "base/file_descriptor.h"
#include "affinity/errors.h"

namespace affinity::pdf {
namespace {

const char kFontFamily[] = "DejaVu Sans Mono";
const char kFontStyle[] = "Book";
constexpr int kColumns = 80;              // columns that the sheet's width holds at least
constexpr double kPointsPerMm = 72 / 25.4;
constexpr int kDefaultPageLength = 66;    // lines per sheet when the record gives none
constexpr std::size_t kPaperFileLimit = 4096;  // bytes of a paper size file read
constexpr unsigned char kFullBlock = 219;
constexpr double kStrokeOverhang = 0.015;  // of the full block's height, above and below

base::Fault pdf_fault(const std::string& what) { return base::Fault{"cannot make the PDF pages: " + what}; }

RunError pdf_failure(const std::string& what) { return RunError(pdf_fault(what).message); }

// The font file fontconfig gives for the family, and its face index.
struct FontFile {
  std::string path;
  int index = 0;
};

// fontconfig gives its closest match when a family is missing, so the family
// of the match is checked.
base::Result<FontFile> find_font_file() {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return pdf_fault("fontconfig cannot be set up");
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
    return pdf_fault(std::string("the font ") + kFontFamily + " is not installed" +
                     (family.empty() ? "" : " (the closest font is " + family + ")") +
                     "; install fonts-dejavu-core");
  }
  return font;
}

// The known file's face when it opens and is the family's regular face.
FT_Face open_known_face(FT_Library library, const std::string& path) {
  if (path.empty()) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) return nullptr;
  const bool regular = face->family_name != nullptr && std::string_view(face->family_name) == kFontFamily &&
                       face->style_name != nullptr && std::string_view(face->style_name) == kFontStyle;
  if (regular) return face;
  FT_Done_Face(face);
  return nullptr;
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

// A heading's text for the outline: its words, a spaced-out title
// ("P E R S O N A L   D A T A") closed up ("PERSONAL DATA").
std::string outline_name(std::string_view text) { return base::cp437_glyphs_to_utf8(base::title_words(text).words); }

bool is_blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// What a paper size file (/etc/papersize) names: the first word of its first
// line that is neither empty nor a comment. Gives the reason it names none
// in `problem`.
std::optional<std::string> read_paper_file(const std::string& path, bool missing_is_a_problem,
                                           std::string& problem) {
  const base::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  const int fd = file.get();
  if (fd < 0) {
    if (errno != ENOENT || missing_is_a_problem) problem = path + ": " + base::errno_text(errno);
    return std::nullopt;
  }
  struct stat info {};
  std::string text;
  if (::fstat(fd, &info) != 0) {
    problem = path + ": " + base::errno_text(errno);
  } else if (!S_ISREG(info.st_mode)) {
    problem = path + ": not a regular file";
  } else {
    text.resize(kPaperFileLimit);
    std::size_t length = 0;
    while (length < text.size()) {
      const ssize_t got = ::read(fd, text.data() + length, text.size() - length);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        problem = path + ": " + base::errno_text(errno);
        break;
      }
      if (got == 0) break;
      length += static_cast<std::size_t>(got);
    }
    text.resize(length);
  }
  if (!problem.empty()) return std::nullopt;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(at, end - at);
    at = end + 1;
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos || line[first] == '#') continue;
    const std::size_t last = line.find_first_of(" \t\r", first);
    return std::string(line.substr(first, last == std::string_view::npos ? last : last - first));
  }
  problem = path + ": names no paper size";
  return std::nullopt;
}

// A text for a message: printable ASCII as it is, anything else as \xNN.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
      out += c;
    } else {
      std::array<char, 8> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\x%02X", byte);
      out += escaped.data();
    }
  }
  return out + "\"";
}

}  // namespace

// The font as the pages draw it: the cairo font face and what was measured of
// it. Set up whole before it is shared and never changed after: cairo locks
// the FreeType face behind the font face while it draws with it, so that the
// documents of many threads can draw with one.
struct PdfDevice::Font {
  cairo_font_face_t* face = nullptr;
  // The font's glyph for each CP437 byte.
  std::array<unsigned long, 256> glyph{};
  // The UTF-8 text each byte stands for, for text taken from the PDF.
  std::array<std::string, 256> glyph_text;
  // Per em: the advance of a column, and a line's cell above and below the baseline.
  double advance = 0.6;
  double document_advance = 0.6;  // the advance as the document's font widths give it, in whole thousandths
  double ascent = 0.8;
  double descent = 0.2;
  // Per em, the ink of the glyphs taken together: how far it reaches above
  // and below the baseline, left of a column's start and right of its end.
  double ink_above = 0.8;
  double ink_below = 0.2;
  double ink_left = 0;
  double ink_right = 0;

  Font() = default;
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  ~Font() {
    if (face) cairo_font_face_destroy(face);
  }

  // Opens `font_file` when it holds the family's regular face, else the file
  // fontconfig gives for the family, and measures the glyphs.
  static base::Result<std::shared_ptr<const Font>> load(const std::string& font_file);
  // The font of a document whose settings name `font_file`. The known font
  // file is opened and measured once for the process, by the first document
  // that takes it; another file, or the known one when it cannot be had, is
  // looked for again for each document.
  static base::Result<std::shared_ptr<const Font>> find(const std::string& font_file);
  // The process's font for `font_file`: the known file's, once it has been
  // opened and measured; nothing for another file or when it cannot be had.
  static std::shared_ptr<const Font> kept(const std::string& font_file);
};

base::Result<std::shared_ptr<const PdfDevice::Font>> PdfDevice::Font::load(const std::string& font_file) {
  auto* freetype = new FreeTypeFont;
  if (FT_Init_FreeType(&freetype->library) != 0) {
    release_freetype_font(freetype);
    return pdf_fault("FreeType cannot be set up");
  }
  std::string font_path = font_file;
  freetype->face = open_known_face(freetype->library, font_path);
  if (freetype->face == nullptr) {
    base::Result<FontFile> found = find_font_file();
    if (!found.ok()) {
      release_freetype_font(freetype);
      return found.fault();
    }
    const FontFile& file = found.value();
    font_path = file.path;
    if (FT_New_Face(freetype->library, font_path.c_str(), file.index, &freetype->face) != 0) {
      release_freetype_font(freetype);
      return pdf_fault(font_path + ": the font cannot be loaded");
    }
  }
  const FT_Face face = freetype->face;
  auto font = std::make_shared<Font>();
  Font& r = *font;
  r.face = cairo_ft_font_face_create_for_ft_face(face, 0);
  if (cairo_font_face_set_user_data(r.face, &kFreeTypeFontKey, freetype, release_freetype_font) !=
      CAIRO_STATUS_SUCCESS) {
    release_freetype_font(freetype);
    return pdf_fault("cairo cannot hold the font");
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
    r.glyph[byte] = FT_Get_Char_Index(face, code_point);
    if (r.glyph[byte] == 0) {
      return pdf_fault(font_path + ": the font has no glyph for character " + std::to_string(byte));
    }
    base::append_utf8(r.glyph_text[byte], code_point);
  }
  if (FT_Load_Glyph(face, static_cast<FT_UInt>(r.glyph['M']), FT_LOAD_NO_SCALE) == 0) {
    r.advance = face->glyph->advance.x / units;
    r.document_advance = std::trunc(r.advance * 1000) / 1000;
  }
  r.ink_above = r.ascent;
  r.ink_below = r.descent;
  for (int byte = 0; byte < 256; ++byte) {
    if (FT_Load_Glyph(face, static_cast<FT_UInt>(r.glyph[byte]), FT_LOAD_NO_SCALE) != 0)
      continue;
    const FT_Glyph_Metrics& m = face->glyph->metrics;
    if (m.width == 0 || m.height == 0) continue;
    r.ink_above = std::max(r.ink_above, static_cast<double>(m.horiBearingY) / units);
    r.ink_below = std::max(r.ink_below, static_cast<double>(m.height - m.horiBearingY) / units);
    r.ink_left = std::max(r.ink_left, -static_cast<double>(m.horiBearingX) / units);
    r.ink_right = std::max(r.ink_right, static_cast<double>(m.horiBearingX + m.width) / units - r.advance);
  }
  return std::shared_ptr<const Font>(std::move(font));
}

std::shared_ptr<const PdfDevice::Font> PdfDevice::Font::kept(const std::string& font_file) {
  if (font_file != kKnownFontFile) return nullptr;
  // Only a font opened from the known file itself is kept: what fontconfig
  // gives depends on the environment of the moment.
  static const std::shared_ptr<const Font> known = [] {
    base::Result<std::shared_ptr<const Font>> font = load(kKnownFontFile);
    return font.ok() ? font.value() : nullptr;
  }();
  return known;
}

base::Result<std::shared_ptr<const PdfDevice::Font>> PdfDevice::Font::find(const std::string& font_file) {
  if (std::shared_ptr<const Font> known = kept(font_file)) return known;
  return load(font_file);
}

bool PdfDevice::shares_process_font(const std::string& font_file) { return Font::kept(font_file) != nullptr; }

namespace {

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

std::vector<std::string> paper_names() {
  paperinit();
  std::vector<std::string> names;
  for (const struct paper* info = paperfirst(); info != nullptr; info = papernext(info)) {
    names.emplace_back(papername(info));
  }
  paperdone();
  return names;
}

PaperSources paper_sources_from_environment() {
  PaperSources sources;
  if (const char* value = std::getenv("PAPERSIZE")) sources.papersize = value;
  if (const char* value = std::getenv("PAPERCONF")) sources.paperconf = value;
  return sources;
}

SystemPaper system_paper(const PaperSources& sources) {
  std::vector<std::string> problems;
  auto taken = [&](const PaperSize& size, const std::string& source) {
    SystemPaper paper{size, {}};
    if (problems.empty()) return paper;
    paper.warning = "warning:";
    for (const std::string& problem : problems) paper.warning += " " + problem + ";";
    paper.warning += " the sheets are " + size.name + " (" + source + ")";
    return paper;
  };
  if (sources.papersize) {
    if (auto size = find_paper(*sources.papersize)) return taken(*size, "PAPERSIZE");
    problems.push_back("PAPERSIZE " + quoted(*sources.papersize) + " is not a paper size");
  }
  auto from_file = [&](const std::string& path, const std::string& source, bool missing_is_a_problem)
      -> std::optional<SystemPaper> {
    std::string problem;
    if (const auto name = read_paper_file(path, missing_is_a_problem, problem)) {
      if (auto size = find_paper(*name)) return taken(*size, source);
      problem = path + " names " + quoted(*name) + ", not a paper size";
    }
    if (!problem.empty()) problems.push_back(source == path ? problem : "PAPERCONF " + problem);
    return std::nullopt;
  };
  if (sources.paperconf && !sources.paperconf->empty()) {
    if (auto paper = from_file(*sources.paperconf, "PAPERCONF " + *sources.paperconf, true)) return *paper;
  }
  if (auto paper = from_file(sources.papersize_file, sources.papersize_file, false)) return *paper;
  // The paper table always holds its own default size.
  const auto fallback = find_paper(defaultpapername());
  return taken(fallback ? *fallback : PaperSize{"a4", 595.2756, 841.8898}, "the default");
}

// What cairo draws with. The surface writes the document into `pdf`.
struct PdfDevice::Render {
  std::string pdf;
  cairo_surface_t* surface = nullptr;
  cairo_t* cairo = nullptr;
  std::shared_ptr<const Font> font;

  // Drawing state across the pages.
  bool banner_seen = false;
  bool personal_data_seen = false;

  ~Render() {
    if (cairo) cairo_destroy(cairo);
    if (surface) cairo_surface_destroy(surface);
  }
};

// How every sheet of the document is laid out.
struct PdfDevice::Layout {
  int rows = 0;         // lines a sheet holds
  double size_x = 0;    // the font's size across and down, in points
  double size_y = 0;
  double pitch = 0;     // from one line to the next
  double step = 0;      // from one column to the next
  double left = 0;      // where column 1 starts
  double top = 0;       // where the first line's cell starts
};

base::Result<std::unique_ptr<PdfDevice>> PdfDevice::open(PdfSettings settings) {
  std::unique_ptr<PdfDevice> device(new PdfDevice(std::move(settings)));
  if (std::optional<base::Fault> fault = device->start()) return std::move(*fault);
  return device;
}

PdfDevice::PdfDevice(PdfSettings settings) : settings_(std::move(settings)), render_(std::make_unique<Render>()) {
  if (settings_.page_length <= 0) settings_.page_length = kDefaultPageLength;
}

std::optional<base::Fault> PdfDevice::start() {
  base::Result<std::shared_ptr<const Font>> font = Font::find(settings_.font_file);
  if (!font.ok()) return font.fault();
  Render& r = *render_;
  r.font = std::move(font.value());

  r.surface = cairo_pdf_surface_create_for_stream(append_to_string, &r.pdf, settings_.paper.width,
                                                  settings_.paper.height);
  cairo_pdf_surface_set_metadata(r.surface, CAIRO_PDF_METADATA_TITLE, settings_.title.c_str());
  if (!settings_.subject.empty())
    cairo_pdf_surface_set_metadata(r.surface, CAIRO_PDF_METADATA_SUBJECT, settings_.subject.c_str());
  cairo_pdf_surface_set_metadata(r.surface, CAIRO_PDF_METADATA_CREATOR, settings_.creator.c_str());
  if (settings_.creation_time) {
    const std::string date = iso_time(*settings_.creation_time);
    cairo_pdf_surface_set_metadata(r.surface, CAIRO_PDF_METADATA_CREATE_DATE, date.c_str());
  }
  r.cairo = cairo_create(r.surface);
  if (cairo_status(r.cairo) != CAIRO_STATUS_SUCCESS) {
    return pdf_fault(cairo_status_to_string(cairo_status(r.cairo)));
  }
  cairo_set_font_face(r.cairo, r.font->face);
  return std::nullopt;
}

PdfDevice::~PdfDevice() = default;

void PdfDevice::send_raw(std::string_view) {}

void PdfDevice::print_line(std::string_view text, int column) { print(PrintedLine{LineKind::kPassage, text, column}); }

void PdfDevice::print(const PrintedLine& line) {
  page_.push_back(Line{line.kind, std::max(line.column, 1), std::string(line.text), line.page_number});
}

void PdfDevice::form_feed() {
  pages_.push_back(std::move(page_));
  page_.clear();
}

int PdfDevice::page_count() const { return static_cast<int>(pages_.size()) + (page_.empty() ? 0 : 1); }

// The sheet holds as many lines as the longest printed page, and the page
// length at least (66 lines on Letter would be 6 lines per inch without the
// margins), each line a cell as high as the font's full block, so that
// box-drawing characters join up. The type is as large as the lines allow
// between the top and bottom margins; it is made narrower when the columns
// would not fit between the side margins, and they stand in the middle.
PdfDevice::Layout PdfDevice::layout() const {
  const Font& r = *render_->font;
  double columns = kColumns;
  std::size_t rows = static_cast<std::size_t>(settings_.page_length);
  for (const Page& page : pages_) rows = std::max(rows, page.size());
  rows = std::max(rows, page_.size());
  auto widen = [&](const Page& page) {
    for (const Line& line : page) {
      columns = std::max(columns, static_cast<double>(line.column - 1) + static_cast<double>(line.text.size()));
    }
  };
  for (const Page& page : pages_) widen(page);
  widen(page_);

  const double margin = kMarginMm * kPointsPerMm;
  const double width = settings_.paper.width - 2 * margin;
  const double height = settings_.paper.height - 2 * margin;
  const double cell = r.ascent + r.descent;
  Layout layout;
  layout.rows = static_cast<int>(rows);
  // From the first line's highest ink to the last line's lowest, in ems.
  layout.size_y = height / (static_cast<double>(rows - 1) * cell + r.ink_above + r.ink_below);
  layout.size_x = std::min(layout.size_y, width / (columns * r.advance + r.ink_left + r.ink_right));
  layout.pitch = cell * layout.size_y;
  layout.step = r.advance * layout.size_x;
  layout.top = margin + (r.ink_above - r.ascent) * layout.size_y;
  const double ink_width = (columns * r.advance + r.ink_left + r.ink_right) * layout.size_x;
  layout.left = (settings_.paper.width - ink_width) / 2 + r.ink_left * layout.size_x;
  return layout;
}

namespace {

// Where each line of a page stands in the document's structure.
struct Element {
  const char* tag = nullptr;  // the element the line is in; nullptr: none
  bool opens = false;         // the line begins the element
  bool outline = false;       // the line begins an outline entry
  // The columns of the line's text in the element, from its first: the rest
  // of it (a banner's frame) stands outside the structure.
  std::size_t from = 0;
  std::size_t to = std::string_view::npos;
};

// The element of the banner's first text, the report's title.
const char kBannerTitleTag[] = "H";

// A character of the banner's frame: stars, plus signs, bars, dashes,
// box-drawing characters and blanks.
bool frame_character(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return ch == ' ' || ch == '*' || ch == '+' || ch == '|' || ch == '-' || (c >= 0xB0 && c <= 0xDF);
}

std::vector<Element> page_structure(const std::vector<LineKind>& kinds, const std::vector<std::string_view>& texts,
                                    const std::vector<bool>& blank, bool& banner_seen, bool& personal_data_seen) {
  std::vector<Element> elements(kinds.size());
  const char* open_tag = nullptr;
  LineKind open_kind = LineKind::kBlank;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (blank[i]) {
      // A blank line ends a paragraph; a heading goes on over its rule.
      if (open_kind != LineKind::kChapterHeading) open_tag = nullptr;
      continue;
    }
    Element& e = elements[i];
    bool continues = false;  // the kind's lines in a row make one element
    switch (kinds[i]) {
      case LineKind::kChapterHeading:
        e.tag = "H1";
        continues = true;
        break;
      case LineKind::kPersonHeading:
      case LineKind::kPairHeading:
        e.tag = "H2";
        break;
      case LineKind::kPassage:
        e.tag = "P";
        continues = true;
        break;
      case LineKind::kPersonalData:
        // The first line of the personal data is the page's title.
        e.tag = personal_data_seen ? "P" : "H1";
        e.outline = !personal_data_seen;
        personal_data_seen = true;
        break;
      case LineKind::kBanner: {
        // The banner's texts inside its frame: the report's title, then its
        // subtitle and the names, each an element of its own.
        const std::string_view text = texts[i];
        std::size_t from = 0;
        std::size_t to = text.size();
        while (from < to && frame_character(text[from])) ++from;
        while (to > from && frame_character(text[to - 1])) --to;
        if (from == to) break;
        e.tag = banner_seen ? "P" : kBannerTitleTag;
        e.from = from;
        e.to = to;
        banner_seen = true;
        break;
      }
      default:  // footers, separators: outside the structure
        break;
    }
    const bool same = e.tag != nullptr && continues && open_tag != nullptr && open_kind == kinds[i];
    e.opens = e.tag != nullptr && !same;
    if (kinds[i] == LineKind::kChapterHeading && !same) e.outline = true;
    open_tag = e.tag;
    open_kind = kinds[i];
  }
  return elements;
}

}  // namespace

void PdfDevice::draw_page(const Layout& layout, const Page& page, int number, int label) {
  Render& r = *render_;
  const Font& font = *r.font;
  cairo_matrix_t matrix;
  cairo_matrix_init_scale(&matrix, layout.size_x, layout.size_y);
  cairo_set_font_matrix(r.cairo, &matrix);
  cairo_set_source_rgb(r.cairo, 0, 0, 0);

  // The lines up to the page's last footer stand from the top of the sheet;
  // the footer and what follows it stand at the foot.
  std::size_t footer = page.size();
  for (std::size_t i = page.size(); i-- > 0;) {
    if (page[i].kind == LineKind::kFooter) {
      footer = i;
      break;
    }
  }
  const std::size_t foot_row = static_cast<std::size_t>(layout.rows) - (page.size() - footer);

  std::vector<LineKind> kinds;
  std::vector<std::string_view> texts;
  std::vector<bool> blank;
  for (const Line& line : page) {
    kinds.push_back(line.kind);
    texts.push_back(line.text);
    blank.push_back(is_blank(line.text));
  }
  const std::vector<Element> elements = page_structure(kinds, texts, blank, r.banner_seen, r.personal_data_seen);

  // The outline entries of the page, each a heading's lines.
  struct Entry {
    std::string name;
    double y;
  };
  std::vector<Entry> entries;
  const char* open_tag = nullptr;
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::string utf8;
  for (std::size_t i = 0; i < page.size(); ++i) {
    const Line& line = page[i];
    const std::size_t row = i < footer ? i : foot_row + (i - footer);
    const double cell_top = layout.top + static_cast<double>(row) * layout.pitch;
    if (blank[i]) continue;
    const Element& e = elements[i];
    if (open_tag != nullptr && (e.opens || e.tag == nullptr)) {
      cairo_tag_end(r.cairo, open_tag);
      open_tag = nullptr;
    }
    if (e.outline) {
      entries.push_back(Entry{outline_name(line.text), cell_top});
    } else if (line.kind == LineKind::kChapterHeading && !entries.empty()) {
      entries.back().name += " " + outline_name(line.text);
    }
    // Does the element go on with a later line of the page?
    bool goes_on = false;
    for (std::size_t next = i + 1; e.tag != nullptr && next < page.size(); ++next) {
      if (blank[next]) continue;
      goes_on = elements[next].tag != nullptr && !elements[next].opens;
      break;
    }

    // The blanks inside a line are drawn as the font's blank, and one ends a
    // line that an element goes on after, so that the element's text reads
    // as words. In a title spaced out letter by letter only the first blank
    // between two words is drawn; the others, which have no ink, are left
    // out, so that the element reads as its words ("PERSONAL DATA") and the
    // sheet looks the same.
    const double baseline = cell_top + font.ascent * layout.size_y;
    const std::size_t first = line.text.find_first_not_of(' ');
    const std::size_t end = line.text.find_last_not_of(' ') + 1 + (goes_on ? 1 : 0);
    const std::size_t from = std::clamp(e.from, first, end);
    const std::size_t to = std::clamp(e.to, from, end);
    // Where each glyph stands. A viewer sets a line's glyphs one after the
    // other by the advance the document gives the font (`document_advance`,
    // whole thousandths of the size), while cairo counts the font's own
    // advance and writes a shift of whole thousandths where a glyph stands
    // apart from where it counted. A part of a line drawn on its own starts
    // where the viewer set it in the whole line, and a blank left out is a
    // shift of the document's advance: the sheet is the same picture however
    // its lines are parted.
    const double line_x = layout.left + (static_cast<double>(line.column - 1) + static_cast<double>(first)) * layout.step;
    const double document_step = font.document_advance * layout.size_x;
    auto show = [&](std::size_t begin, std::size_t stop, bool may_be_spaced) {
      const std::size_t text_end = std::min(stop, line.text.size());
      const bool spaced =
          may_be_spaced && base::title_words(std::string_view(line.text).substr(begin, text_end - begin)).spaced;
      glyphs.clear();
      clusters.clear();
      utf8.clear();
      double x = line_x + static_cast<double>(begin - first) * document_step;
      for (std::size_t c = begin; c < stop; ++c) {
        const auto byte = c < line.text.size() ? static_cast<unsigned char>(line.text[c]) : ' ';
        const bool word_gap = c > 0 && c + 1 < text_end && line.text[c + 1] == ' ' && line.text[c - 1] != ' ';
        if (spaced && byte == ' ' && c < text_end && !word_gap) {
          x += document_step;
          continue;
        }
        glyphs.push_back(cairo_glyph_t{font.glyph[byte], x, baseline});
        x += layout.step;
        clusters.push_back(cairo_text_cluster_t{static_cast<int>(font.glyph_text[byte].size()), 1});
        utf8 += font.glyph_text[byte];
      }
      if (glyphs.empty()) return;
      cairo_show_text_glyphs(r.cairo, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                             static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                             cairo_text_cluster_flags_t{});
    };
    // A banner's frame stands outside the structure, its text in it.
    show(first, from, false);
    if (e.opens) {
      cairo_tag_begin(r.cairo, e.tag, "");
      open_tag = e.tag;
    }
    // The banner's texts and the headings are the titles that may be spaced out.
    const bool title = line.kind == LineKind::kBanner || line.kind == LineKind::kChapterHeading ||
                       line.kind == LineKind::kPersonHeading || line.kind == LineKind::kPairHeading ||
                       (line.kind == LineKind::kPersonalData && e.outline);
    show(from, to, e.tag != nullptr && title);
    if (to < end && open_tag != nullptr) {
      cairo_tag_end(r.cairo, open_tag);
      open_tag = nullptr;
    }
    show(to, end, false);
  }
  if (open_tag != nullptr) cairo_tag_end(r.cairo, open_tag);
  for (const Entry& entry : entries) {
    const std::string link = "page=" + std::to_string(number) + " pos=[" +
                             std::to_string(static_cast<int>(layout.left)) + " " +
                             std::to_string(static_cast<int>(entry.y)) + "]";
    cairo_pdf_surface_add_outline(r.surface, CAIRO_PDF_OUTLINE_ROOT, entry.name.c_str(), link.c_str(),
                                  cairo_pdf_outline_flags_t{});
  }
  if (number == 1 && brand_) draw_brand(layout);
  if (label > 0) cairo_pdf_surface_set_page_label(r.surface, std::to_string(label).c_str());
  cairo_show_page(r.cairo);
}

void PdfDevice::take_brand(const std::shared_ptr<const Brand>& brand) { brand_ = brand; }

// The brand stands in the first sheet's top margin, above the text and
// outside the document's structure: in the band from kBrandBandTopMm below
// the sheet's edge to kBrandBandGapMm above the margin's end, over the
// text's width. The logo stands at the band's left, as high as the band; the
// name, then the subtitle, on one line beside it, in the text's face, at
// 8 points, or smaller down to 6 when the line is long; without the
// subtitle when even that is too long; and without the brand's text at all
// when the name alone does not fit. A line in the accent closes the band.
void PdfDevice::draw_brand(const Layout& layout) {
  Render& r = *render_;
  const Brand& brand = *brand_;
  const double band_top = kBrandBandTopMm * kPointsPerMm;
  const double band_bottom = (kMarginMm - kBrandBandGapMm) * kPointsPerMm;
  const double left = layout.left;
  const double right = settings_.paper.width - layout.left;
  if (band_bottom <= band_top || right <= left) return;
  const double band = band_bottom - band_top;
  cairo_save(r.cairo);
  double text_left = left;
  if (brand.logo) {
    brand::Box at = brand::fit_logo(*brand.logo, {left, band_top, std::min(band * 4, (right - left) / 3), band});
    at.x = left;
    brand::draw_logo(r.cairo, *brand.logo, at);
    text_left = left + at.width + 2 * kPointsPerMm;
  }
  std::string line = brand.name + (brand.subtitle.empty() ? "" : " \u00B7 " + brand.subtitle);
  double size = 0;
  for (const std::string& text : {line, brand.name}) {
    for (double points = 8; points >= 6 && size == 0; points -= 0.5) {
      cairo_set_font_size(r.cairo, points);
      cairo_text_extents_t extents;
      cairo_text_extents(r.cairo, text.c_str(), &extents);
      if (text_left + extents.x_advance <= right) {
        size = points;
        line = text;
      }
    }
    if (size > 0) break;
  }
  if (size > 0) {
    cairo_font_extents_t font;
    cairo_font_extents(r.cairo, &font);
    cairo_set_source_rgb(r.cairo, 0, 0, 0);
    cairo_move_to(r.cairo, text_left, band_top + (band + font.ascent - font.descent) / 2);
    cairo_show_text(r.cairo, line.c_str());
  }
  if (const std::optional<brand::Colour> accent = brand::accent_colour(brand)) {
    cairo_set_source_rgb(r.cairo, accent->red, accent->green, accent->blue);
    cairo_set_line_width(r.cairo, 0.75);
    cairo_move_to(r.cairo, left, band_bottom + 0.5);
    cairo_line_to(r.cairo, right, band_bottom + 0.5);
    cairo_stroke(r.cairo);
  }
  cairo_restore(r.cairo);
}

std::string PdfDevice::finish() {
  Render& r = *render_;
  if (r.cairo == nullptr) throw pdf_failure("the document is already finished");
  if (!page_.empty() || pages_.empty()) form_feed();
  const Layout sheet = layout();
  // The whole document is one structure element: cairo marks a document as
  // tagged only when one element spans its pages.
  cairo_tag_begin(r.cairo, "Document", "");
  // The page numbers of the footers name the sheets; a sheet without one
  // follows the one before. Viewers number the sheets from 1 by themselves:
  // labels are given only when the footers count otherwise.
  std::vector<int> labels;
  bool numbered_otherwise = false;
  for (const Page& page : pages_) {
    int label = labels.empty() ? 1 : labels.back() + 1;
    for (const Line& line : page) {
      if (line.kind == LineKind::kFooter && line.page_number > 0) label = line.page_number;
    }
    labels.push_back(label);
    numbered_otherwise = numbered_otherwise || label != static_cast<int>(labels.size());
  }
  for (std::size_t i = 0; i < pages_.size(); ++i)
    draw_page(sheet, pages_[i], static_cast<int>(i) + 1, numbered_otherwise ? labels[i] : 0);
  cairo_tag_end(r.cairo, "Document");
  cairo_destroy(r.cairo);
  r.cairo = nullptr;
  cairo_surface_finish(r.surface);
  const cairo_status_t status = cairo_surface_status(r.surface);
  if (status != CAIRO_STATUS_SUCCESS) throw pdf_failure(cairo_status_to_string(status));
  // Black in grey, and what the structure leaves out marked as an artifact.
  std::optional<std::string> marked = with_gray_text_and_artifacts(r.pdf);
  if (!marked) throw pdf_failure("the document's pages cannot be marked for print");
  if (settings_.lang.empty()) return std::move(*marked);
  std::optional<std::string> with_language = with_catalog_language(*marked, settings_.lang);
  if (!with_language) throw pdf_failure("the document's catalog cannot take its language");
  return std::move(*with_language);
}

}  // namespace affinity::pdf
