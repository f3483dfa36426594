#include "book/booklet.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "affinity/errors.h"
#include "base/spaced_title.h"
#include "brand/brand.h"
#include "chapters/explanation_notes.h"
#include "pdf/catalog_language.h"

namespace affinity::book {
namespace {

constexpr double kPointsPerMm = 72 / 25.4;

// The sheet: the text block between these margins; the running footer's
// baseline stands kFooterMm above the sheet's foot, its lowest ink above the
// least margin.
constexpr double kSideMm = 28;
constexpr double kTopMm = 22;
constexpr double kBottomMm = 26;
constexpr double kFooterMm = 18;

// The faces. DejaVu Serif: it is on every system the printout runs on
// (fonts-dejavu-core, which the printout's DejaVu Sans Mono comes with), it
// has a glyph for every character of the code page, the passages' frame and
// block characters among them, and a bold and an italic; a book face such as
// EB Garamond has no box-drawing characters, so that fontconfig would fill
// them in from another face.
constexpr const char* kBodyFace = "DejaVu Serif";
constexpr const char* kBlockFace = "DejaVu Sans Mono";
// Where Debian installs them (fonts-dejavu-core).
constexpr const char* kFaceFolder = "/usr/share/fonts/truetype/dejavu";

// Sizes in points.
constexpr double kBodySize = 11;
constexpr double kBodyLeading = 0.42;  // of the size, between the face's own lines
constexpr double kChapterSize = 17;
constexpr double kPartSize = 12.5;
constexpr double kTableSize = 10;
constexpr double kBlockMaxSize = 9;
constexpr double kFooterSize = 8.5;
// A chapter's explanation: its heading, each person's letter and why, and
// the practitioner's lines in a smaller hand, grey, their lists indented.
constexpr double kNoteSize = 9;
constexpr double kNoteLeading = 0.25;
constexpr double kNoteShade = 0.3;
constexpr double kBlockAdvance = 0.602;  // DejaVu Sans Mono's advance, of the size

// Spacing in points.
constexpr double kParagraphGap = 6.5;
constexpr double kChapterBefore = 26;
constexpr double kChapterAfter = 10;
constexpr double kPartBefore = 14;
constexpr double kPartAfter = 4;
constexpr double kTableRowGap = 3;
constexpr double kTableAfter = 12;
constexpr double kCellGap = 14;
constexpr double kNoteGap = 3;
constexpr double kListIndent = 10;
constexpr double kBulletGap = 8;

// The least lines of a paragraph on a page where it is broken: no single line
// of it alone at a page's foot or head.
constexpr std::size_t kLeastLines = 2;

RunError booklet_failure(const std::string& what) { return RunError("cannot make the booklet: " + what); }

struct GObjectRelease {
  void operator()(void* object) const { g_object_unref(object); }
};
template <typename T>
using Owned = std::unique_ptr<T, GObjectRelease>;

struct FontRelease {
  void operator()(PangoFontDescription* font) const { pango_font_description_free(font); }
};
using Font = std::unique_ptr<PangoFontDescription, FontRelease>;

Font font(const char* family, double size, PangoWeight weight = PANGO_WEIGHT_NORMAL,
          PangoStyle style = PANGO_STYLE_NORMAL) {
  Font description(pango_font_description_new());
  pango_font_description_set_family(description.get(), family);
  pango_font_description_set_absolute_size(description.get(), size * PANGO_SCALE);
  pango_font_description_set_weight(description.get(), weight);
  pango_font_description_set_style(description.get(), style);
  return description;
}

// The booklet's own font map, made once for each thread that typesets
// (Pango's font maps are kept to one thread): fontconfig knows only the
// faces' folder, read from the system's font cache, so that neither the
// system's configuration files are read nor all its fonts weighed for each
// face. It finds the faces the system's configuration finds for these
// families; `covered` is what every DejaVu Serif face draws, for texts from
// outside the code page (a brand, a title), which the system's font map
// draws in other faces when these lack a character.
class BookletFonts {
 public:
  BookletFonts() {
    FcConfig* config = FcConfigCreate();
    const std::string description = std::string(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig><dir>") +
        kFaceFolder + "</dir><cachedir>/var/cache/fontconfig</cachedir></fontconfig>\n";
    if (config != nullptr &&
        FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(description.c_str()), FcFalse) &&
        FcConfigBuildFonts(config)) {
      bool mono = false;
      if (FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem); fonts != nullptr) {
        for (int i = 0; i < fonts->nfont; ++i) {
          FcChar8* family = nullptr;
          FcCharSet* characters = nullptr;
          if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
              FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &characters) != FcResultMatch)
            continue;
          const std::string_view name(reinterpret_cast<const char*>(family));
          mono = mono || name == kBlockFace;
          if (name != kBodyFace) continue;
          if (covered_ == nullptr) {
            covered_ = FcCharSetCopy(characters);
          } else {
            FcCharSet* both = FcCharSetIntersect(covered_, characters);
            FcCharSetDestroy(covered_);
            covered_ = both;
          }
        }
      }
      if (mono && covered_ != nullptr) {
        map_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        if (map_ != nullptr) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map_), config);
      }
    }
    if (config != nullptr) FcConfigDestroy(config);
  }
  ~BookletFonts() {
    if (map_ != nullptr) g_object_unref(map_);
    if (covered_ != nullptr) FcCharSetDestroy(covered_);
  }
  BookletFonts(const BookletFonts&) = delete;
  BookletFonts& operator=(const BookletFonts&) = delete;

  // The font map for texts in UTF-8: the booklet's own when its faces draw
  // every character of them, else the system's.
  PangoFontMap* for_texts(const std::vector<std::string_view>& texts) const {
    if (map_ == nullptr) return pango_cairo_font_map_get_default();
    for (const std::string_view text : texts) {
      for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at)) {
        if (!FcCharSetHasChar(covered_, g_utf8_get_char(at))) return pango_cairo_font_map_get_default();
      }
    }
    return map_;
  }

 private:
  PangoFontMap* map_ = nullptr;
  FcCharSet* covered_ = nullptr;
};

double points(int pango_units) { return static_cast<double>(pango_units) / PANGO_SCALE; }
int pango_units(double points) { return static_cast<int>(std::lround(points * PANGO_SCALE)); }

// The bytes from `start` to `end` of a layout's text in bold.
void add_bold(PangoAttrList* attributes, std::size_t start, std::size_t end) {
  PangoAttribute* bold = pango_attr_weight_new(PANGO_WEIGHT_BOLD);
  bold->start_index = static_cast<unsigned>(start);
  bold->end_index = static_cast<unsigned>(end);
  pango_attr_list_insert(attributes, bold);
}

extern "C" cairo_status_t append_booklet_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// A PDF link or outline target: a point on a sheet.
std::string target(int sheet, double x, double y) {
  return "page=" + std::to_string(sheet) + " pos=[" + std::to_string(static_cast<int>(x)) + " " +
         std::to_string(static_cast<int>(y)) + "]";
}

constexpr std::string_view kSoftHyphen = "\xC2\xAD";

// The layout's text with only the soft hyphens it breaks lines at: the
// others, which draw nothing, would stay in the document's text, where a
// viewer's search or a copy would meet them inside the words. The lines stay
// as they were, since a line is broken at the last place that fits and the
// hyphens left out draw nothing.
void keep_used_soft_hyphens(PangoLayout* layout) {
  const std::string text = pango_layout_get_text(layout);
  if (text.find(kSoftHyphen) == std::string::npos) return;
  std::vector<bool> used(text.size() + 1, false);
  GSList* lines = pango_layout_get_lines_readonly(layout);
  for (GSList* each = lines; each != nullptr; each = each->next) {
    const auto* line = static_cast<PangoLayoutLine*>(each->data);
    const std::size_t end = static_cast<std::size_t>(line->start_index + line->length);
    if (end >= kSoftHyphen.size() && end <= text.size() &&
        std::string_view(text).substr(end - kSoftHyphen.size(), kSoftHyphen.size()) == kSoftHyphen) {
      used[end - kSoftHyphen.size()] = true;
    }
  }
  std::string kept;
  kept.reserve(text.size());
  std::vector<unsigned> moved(text.size() + 1, 0);  // the byte's place in the kept text
  for (std::size_t at = 0; at < text.size();) {
    moved[at] = static_cast<unsigned>(kept.size());
    if (text.compare(at, kSoftHyphen.size(), kSoftHyphen) == 0 && !used[at]) {
      moved[at + 1] = static_cast<unsigned>(kept.size());
      at += kSoftHyphen.size();
      continue;
    }
    kept += text[at++];
  }
  moved[text.size()] = static_cast<unsigned>(kept.size());
  PangoAttrList* attributes = pango_layout_get_attributes(layout);
  PangoAttrList* remade = pango_attr_list_new();
  if (attributes != nullptr) {
    GSList* all = pango_attr_list_get_attributes(attributes);
    for (GSList* each = all; each != nullptr; each = each->next) {
      auto* attribute = static_cast<PangoAttribute*>(each->data);
      if (attribute->start_index <= text.size()) attribute->start_index = moved[attribute->start_index];
      if (attribute->end_index <= text.size()) attribute->end_index = moved[attribute->end_index];
      pango_attr_list_insert(remade, attribute);
    }
    g_slist_free(all);
  }
  pango_layout_set_text(layout, kept.data(), static_cast<int>(kept.size()));
  pango_layout_set_attributes(layout, remade);
  pango_attr_list_unref(remade);
}

// One line of a laid-out text, drawn where its row stands.
struct Piece {
  PangoLayout* layout = nullptr;
  int line = 0;
  double x = 0;         // from the text block's left edge
  double baseline = 0;  // from the row's top
  const char* opens = nullptr;   // the structure element it opens (a table's TD, a list's LI), or none
  const char* closes = nullptr;  // the one it closes, or none
};

// What stands on one line of the page's flow and is never broken: a line of
// a paragraph, a heading, a row of a table.
struct Row {
  double height = 0;
  std::vector<Piece> pieces;
};

// A part of the flow: a heading, a paragraph, a preformatted block, a table.
struct Item {
  enum class Kind { kChapter, kPart, kParagraph, kBlock, kTable, kList };
  Kind kind = Kind::kParagraph;
  std::vector<Row> rows;
  double before = 0;            // space above it, left out at a page's head
  double after = 0;             // space below it
  bool breakable = false;       // may be broken between its rows
  bool keep_with_next = false;  // stands on the page of the next item's start
  bool new_page = false;        // starts a page
  std::string outline;          // a chapter's heading: its outline entry and contents line
  const char* tag = "P";
  double shade = 0;             // the grey of its text: 0 black
};

// Where each row of the flow stands.
struct Placed {
  std::size_t item = 0;
  std::size_t row = 0;
  double top = 0;
};
using FlowPage = std::vector<Placed>;

class Typesetter {
 public:
  Typesetter(const BookletSettings& settings, const reading::ReportReader& reader, const Brand* brand)
      : settings_(settings), reader_(reader), brand_(brand) {
    left_ = kSideMm * kPointsPerMm;
    width_ = settings.paper_width - 2 * left_;
    top_ = kTopMm * kPointsPerMm;
    bottom_ = settings.paper_height - kBottomMm * kPointsPerMm;
    // The patterns for the words the booklet hyphenates: its passages' and
    // tables' lines and its explanations' texts.
    std::vector<std::string_view> texts;
    for (const reading::Section& section : reader.sections()) {
      for (const reading::Block& block : section.blocks) {
        for (const auto& [line, highlighted] : block.lines) texts.push_back(line);
      }
    }
    if (settings.explanation) {
      for (const chapters::ChapterExplanation& chapter : settings.explanation->chapters)
        notes_.emplace(chapter.code, chapters::explanation_notes(*settings.explanation, chapter));
    }
    for (const auto& [code, notes] : notes_) {
      auto add = [&](const std::vector<chapters::ExplanationNote>& list) {
        for (const chapters::ExplanationNote& note : list) {
          texts.push_back(note.text);
          texts.insert(texts.end(), note.items.begin(), note.items.end());
        }
      };
      for (const chapters::PersonExplanation& person : notes.persons) {
        texts.push_back(person.words);
        add(person.notes);
      }
      add(notes.notes);
    }
    hyphenation_ = Hyphenation::for_texts(settings.lang, texts, settings.hyphenation_folder);
  }
  ~Typesetter() {
    if (cairo_) cairo_destroy(cairo_);
    if (surface_) cairo_surface_destroy(surface_);
  }
  Typesetter(const Typesetter&) = delete;
  Typesetter& operator=(const Typesetter&) = delete;

  std::string run(int& sheets);

 private:
  PangoLayout* layout(const std::string& text, const Font& face, bool justified, double width,
                      PangoAttrList* attributes = nullptr);
  std::string body_text(const std::string& text) const {
    return hyphenation_ ? hyphenation_->hyphenated(text) : text;
  }
  // A row for each line of the layout, from `top` of it down.
  void add_lines(Item& item, PangoLayout* text, double x = 0);
  void build_flow();
  void add_section(const reading::Section& section, bool first);
  void add_paragraph(const reading::Block& block);
  void add_block(const reading::Block& block);
  void add_table(const reading::Block& block);
  void add_explanation(const chapters::ChapterNotes& notes, const std::string& name);
  void add_notes(const std::vector<chapters::ExplanationNote>& notes);
  // The words of a paragraph's end hyphenated but for the last: a part of it
  // alone on the paragraph's last line would look like a line left over.
  std::string last_word_whole(const std::string& words) const;
  double height_to_keep(std::size_t item) const;
  std::vector<FlowPage> paginate() const;

  void start_document();
  void draw_cover();
  void draw_contents(const std::vector<std::pair<std::string, int>>& entries);
  void draw_footer(int sheet);
  void draw_row(const Row& row, double top);

  void draw_brand_block();

  const BookletSettings& settings_;
  const reading::ReportReader& reader_;
  const Brand* brand_;  // nullptr: none
  std::shared_ptr<const Hyphenation> hyphenation_;
  double left_ = 0;
  double width_ = 0;
  double top_ = 0;
  double bottom_ = 0;

  std::string pdf_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cairo_ = nullptr;
  Owned<PangoContext> context_;
  std::vector<Owned<PangoLayout>> layouts_;
  std::vector<Item> flow_;
  // Each chapter's explanation, by its code; empty without one.
  std::map<std::string, chapters::ChapterNotes> notes_;
};

PangoLayout* Typesetter::layout(const std::string& text, const Font& face, bool justified, double width,
                                PangoAttrList* attributes) {
  PangoLayout* made = pango_layout_new(context_.get());
  layouts_.emplace_back(made);
  pango_layout_set_font_description(made, face.get());
  pango_layout_set_width(made, pango_units(width));
  pango_layout_set_wrap(made, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_justify(made, justified ? TRUE : FALSE);
  pango_layout_set_text(made, text.data(), static_cast<int>(text.size()));
  if (attributes != nullptr) {
    pango_layout_set_attributes(made, attributes);
    pango_attr_list_unref(attributes);
  }
  return made;
}

void Typesetter::add_lines(Item& item, PangoLayout* text, double x) {
  PangoLayoutIter* iter = pango_layout_get_iter(text);
  int index = 0;
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    const int baseline = pango_layout_iter_get_baseline(iter);
    int y0 = 0;
    int y1 = 0;
    pango_layout_iter_get_line_yrange(iter, &y0, &y1);
    Row row;
    row.height = points(y1 - y0);
    row.pieces.push_back(Piece{text, index, x + points(logical.x), points(baseline - y0)});
    item.rows.push_back(std::move(row));
    ++index;
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
}

std::string Typesetter::last_word_whole(const std::string& words) const {
  const std::size_t final_word = words.rfind(' ');
  if (final_word == std::string::npos) return words;
  return body_text(words.substr(0, final_word)) + words.substr(final_word);
}

void Typesetter::add_paragraph(const reading::Block& block) {
  std::string text;
  PangoAttrList* attributes = pango_attr_list_new();
  std::size_t last = 0;  // the last line with words
  for (std::size_t i = 0; i < block.lines.size(); ++i) {
    if (!reading::trimmed(block.lines[i].first).empty()) last = i;
  }
  for (std::size_t i = 0; i < block.lines.size(); ++i) {
    const auto& [line, highlighted] = block.lines[i];
    const std::string words = reading::trimmed(line);
    if (words.empty()) continue;
    if (!text.empty()) text += ' ';
    const std::size_t start = text.size();
    text += i == last ? last_word_whole(words) : body_text(words);
    if (highlighted) add_bold(attributes, start, text.size());
  }
  Item item;
  item.kind = Item::Kind::kParagraph;
  item.breakable = true;
  item.after = kParagraphGap;
  PangoLayout* made = layout(text, font(kBodyFace, kBodySize), true, width_, attributes);
  pango_layout_set_spacing(made, pango_units(kBodySize * kBodyLeading));
  keep_used_soft_hyphens(made);
  add_lines(item, made);
  flow_.push_back(std::move(item));
}

void Typesetter::add_block(const reading::Block& block) {
  // The lines as printed, in a size at which the longest fits the column.
  std::size_t columns = 1;
  for (const auto& [line, highlighted] : block.lines) {
    std::size_t count = 0;
    for (const char c : line) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    columns = std::max(columns, count);
  }
  const double size = std::min(kBlockMaxSize, width_ / (static_cast<double>(columns) * kBlockAdvance + 0.5));
  std::string text;
  PangoAttrList* attributes = pango_attr_list_new();
  for (const auto& [line, highlighted] : block.lines) {
    if (!text.empty()) text += '\n';
    const std::size_t start = text.size();
    text += line;
    if (highlighted) add_bold(attributes, start, text.size());
  }
  Item item;
  item.kind = Item::Kind::kBlock;
  item.breakable = true;
  item.before = 2;
  item.after = kParagraphGap;
  PangoLayout* made = layout(text, font(kBlockFace, size), false, width_, attributes);
  pango_layout_set_wrap(made, PANGO_WRAP_CHAR);
  add_lines(item, made);
  flow_.push_back(std::move(item));
}

void Typesetter::add_table(const reading::Block& block) {
  // Two columns: the labels, as wide as the widest, and the values.
  std::vector<std::pair<std::string, std::string>> cells;
  for (const auto& [line, highlighted] : block.lines) {
    const std::size_t colon = line.find(':');
    const std::string label = reading::trimmed(colon == std::string::npos ? std::string_view(line)
                                                                           : std::string_view(line).substr(0, colon + 1));
    const std::string value = colon == std::string::npos ? "" : reading::trimmed(std::string_view(line).substr(colon + 1));
    cells.emplace_back(label, value);
  }
  std::vector<PangoLayout*> labels;
  double label_width = 0;
  for (const auto& [label, value] : cells) {
    PangoLayout* made = layout(label, font(kBodyFace, kTableSize, PANGO_WEIGHT_BOLD), false, width_ / 2);
    int w = 0;
    pango_layout_get_size(made, &w, nullptr);
    label_width = std::max(label_width, points(w));
    labels.push_back(made);
  }
  const double value_x = label_width + kCellGap;
  Item item;
  item.kind = Item::Kind::kTable;
  item.tag = "Table";
  item.breakable = true;
  item.after = kTableAfter;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    PangoLayout* value = layout(body_text(cells[i].second), font(kBodyFace, kTableSize), false, width_ - value_x);
    keep_used_soft_hyphens(value);
    Item cell;
    add_lines(cell, labels[i]);
    const std::size_t label_lines = cell.rows.size();
    add_lines(cell, value, value_x);
    Row row;
    double label_height = 0;
    double value_height = 0;
    for (std::size_t r = 0; r < cell.rows.size(); ++r) {
      Piece piece = cell.rows[r].pieces.front();
      double& column = r < label_lines ? label_height : value_height;
      piece.baseline += column;
      column += cell.rows[r].height;
      if (r == 0 || r == label_lines) piece.opens = "TD";
      if (r + 1 == label_lines || r + 1 == cell.rows.size()) piece.closes = "TD";
      row.pieces.push_back(piece);
    }
    row.height = std::max(label_height, value_height) + kTableRowGap;
    item.rows.push_back(std::move(row));
  }
  flow_.push_back(std::move(item));
}

void Typesetter::add_section(const reading::Section& section, bool first) {
  // A chapter starts a page where the printout starts one with it; the
  // others follow on, after a chapter's space.
  const bool new_page = !first && section.starts_page;
  if (!section.heading.empty()) {
    Item heading;
    heading.kind = Item::Kind::kChapter;
    heading.tag = "H1";
    heading.before = kChapterBefore;
    heading.after = kChapterAfter;
    heading.keep_with_next = true;
    heading.new_page = new_page;
    heading.outline = section.heading;
    // A title the printout spaces out letter by letter is set as its words:
    // spaced letters would read as letters in the document's text.
    add_lines(heading, layout(section.heading, font(kBodyFace, kChapterSize, PANGO_WEIGHT_BOLD), false, width_));
    flow_.push_back(std::move(heading));
  }
  bool opened = !section.heading.empty();
  for (const reading::Block& block : section.blocks) {
    const std::size_t before = flow_.size();
    switch (block.kind) {
      case reading::Block::Kind::kParagraph: add_paragraph(block); break;
      case reading::Block::Kind::kPreformatted: add_block(block); break;
      case reading::Block::Kind::kData: add_table(block); break;
      case reading::Block::Kind::kSubheading: {
        Item part;
        part.kind = Item::Kind::kPart;
        part.tag = "H2";
        part.before = kPartBefore;
        part.after = kPartAfter;
        part.keep_with_next = true;
        add_lines(part, layout(block.lines.front().first, font(kBodyFace, kPartSize, PANGO_WEIGHT_BOLD), false, width_));
        flow_.push_back(std::move(part));
        break;
      }
    }
    if (!opened && flow_.size() > before) {
      flow_[before].new_page = new_page;
      opened = true;
    }
  }
}

// A chapter's explanation, after the last of its sections that holds its
// person or pair headings, as on the web page: its heading naming the
// chapter, each person's letter and why, in a reader's words, and the
// practitioner's lines below each. A lead-in stands with its list, the
// heading with the first person's lines, the last lines with those above.
void Typesetter::add_explanation(const chapters::ChapterNotes& notes, const std::string& name) {
  const std::size_t first = flow_.size();
  Item heading;
  heading.kind = Item::Kind::kPart;
  heading.tag = "H3";
  heading.before = kPartBefore;
  heading.after = kPartAfter;
  heading.keep_with_next = true;
  add_lines(heading, layout("Why these letters: " + name, font(kBodyFace, kPartSize, PANGO_WEIGHT_BOLD), false, width_));
  flow_.push_back(std::move(heading));
  for (const chapters::PersonExplanation& person : notes.persons) {
    const std::string lead = person.name + ": the letter \"" + person.letter + "\"";
    const std::string text = lead + (person.words.empty() ? "" : ": " + last_word_whole(person.words));
    PangoAttrList* attributes = pango_attr_list_new();
    add_bold(attributes, 0, person.name.size());
    Item item;
    item.kind = Item::Kind::kParagraph;
    item.breakable = true;
    item.after = kNoteGap;
    item.keep_with_next = !person.notes.empty();
    PangoLayout* made = layout(text, font(kBodyFace, kBodySize), true, width_, attributes);
    pango_layout_set_spacing(made, pango_units(kBodySize * kBodyLeading));
    keep_used_soft_hyphens(made);
    add_lines(item, made);
    flow_.push_back(std::move(item));
    add_notes(person.notes);
    flow_.back().after = kParagraphGap;
  }
  add_notes(notes.notes);
  // The explanation's end stands with the lines above it.
  if (flow_.size() - first > 2) flow_[flow_.size() - 2].keep_with_next = true;
}

void Typesetter::add_notes(const std::vector<chapters::ExplanationNote>& notes) {
  const Font face = font(kBodyFace, kNoteSize);
  const Font rule_face = font(kBodyFace, kNoteSize, PANGO_WEIGHT_BOLD);
  for (std::size_t n = 0; n < notes.size(); ++n) {
    const chapters::ExplanationNote& note = notes[n];
    Item item;
    item.breakable = true;
    item.after = kNoteGap;
    item.shade = kNoteShade;
    if (note.kind == chapters::ExplanationNote::Kind::kList) {
      // Each item a bullet and its text, the text's lines indented past it.
      item.kind = Item::Kind::kList;
      item.tag = "L";
      const double text_x = kListIndent + kBulletGap;
      for (const std::string& entry : note.items) {
        PangoLayout* text = layout(last_word_whole(entry), face, false, width_ - text_x);
        pango_layout_set_spacing(text, pango_units(kNoteSize * kNoteLeading));
        keep_used_soft_hyphens(text);
        const std::size_t from = item.rows.size();
        add_lines(item, text, text_x);
        PangoLayout* bullet = layout("\u2022", face, false, kBulletGap);
        Piece mark = item.rows[from].pieces.front();
        mark.layout = bullet;
        mark.line = 0;
        mark.x = kListIndent;
        item.rows[from].pieces.insert(item.rows[from].pieces.begin(), mark);
        item.rows[from].pieces.front().opens = "LI";
        item.rows.back().pieces.back().closes = "LI";
      }
    } else {
      // A lead-in stands with its list.
      item.keep_with_next = n + 1 < notes.size() && notes[n + 1].kind == chapters::ExplanationNote::Kind::kList;
      const bool rule = note.kind == chapters::ExplanationNote::Kind::kRule;
      PangoLayout* text = layout(last_word_whole(note.text), rule ? rule_face : face, false, width_);
      pango_layout_set_spacing(text, pango_units(kNoteSize * kNoteLeading));
      keep_used_soft_hyphens(text);
      add_lines(item, text);
    }
    flow_.push_back(std::move(item));
  }
}

void Typesetter::build_flow() {
  bool first = true;
  const std::vector<reading::Section>& sections = reader_.sections();
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const reading::Section& section = sections[i];
    if (!section.heading.empty() || !section.blocks.empty()) {
      add_section(section, first);
      first = false;
    }
    const std::string explained = notes_.empty() ? "" : reading::explained_chapter(sections, i);
    if (const auto found = notes_.find(explained); found != notes_.end())
      add_explanation(found->second, reading::chapter_name(sections, explained));
  }
}

// The height the item needs on its page with what it is kept with: a
// heading, the next item's start; a paragraph, its first lines (all of a
// short one).
double Typesetter::height_to_keep(std::size_t index) const {
  const Item& item = flow_[index];
  const bool whole = !item.breakable || item.keep_with_next || item.rows.size() < 2 * kLeastLines;
  double height = 0;
  for (std::size_t r = 0; r < item.rows.size() && (whole || r < kLeastLines); ++r) height += item.rows[r].height;
  if (item.keep_with_next && index + 1 < flow_.size() && !flow_[index + 1].new_page) {
    height += item.after + flow_[index + 1].before + height_to_keep(index + 1);
  }
  return height;
}

std::vector<FlowPage> Typesetter::paginate() const {
  std::vector<FlowPage> pages(1);
  double y = top_;
  const double capacity = bottom_ - top_;
  auto new_page = [&] {
    pages.emplace_back();
    y = top_;
  };
  for (std::size_t i = 0; i < flow_.size(); ++i) {
    const Item& item = flow_[i];
    if (item.new_page && !pages.back().empty()) new_page();
    double before = pages.back().empty() ? 0 : item.before;
    // The item and what it keeps with it go to the next page when they do
    // not fit on this one, and would on a page of their own.
    const double keep = height_to_keep(i);
    if (!pages.back().empty() && y + before + keep > bottom_ && keep <= capacity) {
      new_page();
      before = 0;
    }
    y += before;
    std::size_t row = 0;
    const std::size_t rows = item.rows.size();
    while (row < rows) {
      // The rows that fit here.
      std::size_t fit = 0;
      double height = 0;
      while (row + fit < rows && y + height + item.rows[row + fit].height <= bottom_ + 0.01) {
        height += item.rows[row + fit].height;
        ++fit;
      }
      const std::size_t left = rows - row;
      const bool page_empty = pages.back().empty();
      if (fit < left) {
        const std::size_t room = fit;
        if (!item.breakable) {
          // Whole on the next page; broken only when no page would hold it.
          if (!page_empty) fit = 0;
        } else {
          // Never one line alone at a page's foot or head.
          if (left - fit < kLeastLines) fit = left > kLeastLines ? left - kLeastLines : 0;
          if (fit < kLeastLines) fit = 0;
        }
        if (fit == 0 && page_empty) fit = std::max<std::size_t>(1, room);
      }
      for (std::size_t r = 0; r < fit; ++r) {
        pages.back().push_back(Placed{i, row + r, y});
        y += item.rows[row + r].height;
      }
      row += fit;
      if (row < rows) new_page();
    }
    y += item.after;
  }
  if (pages.back().empty() && pages.size() > 1) pages.pop_back();
  return pages;
}

void Typesetter::start_document() {
  surface_ = cairo_pdf_surface_create_for_stream(append_booklet_bytes, &pdf_, settings_.paper_width,
                                                 settings_.paper_height);
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, settings_.title.c_str());
  if (!settings_.subject.empty())
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_SUBJECT, settings_.subject.c_str());
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, settings_.creator.c_str());
  if (settings_.creation_time) {
    const std::string date = pdf::iso_time(*settings_.creation_time);
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATE_DATE, date.c_str());
  }
  cairo_ = cairo_create(surface_);
  if (cairo_status(cairo_) != CAIRO_STATUS_SUCCESS) throw booklet_failure(cairo_status_to_string(cairo_status(cairo_)));
  // The font map for this thread: the faces are looked up once and kept for
  // every later booklet.
  thread_local const BookletFonts fonts;
  std::vector<std::string_view> texts{settings_.title};
  for (const std::string& line : reader_.banner()) texts.push_back(line);
  for (const reading::Section& section : reader_.sections()) {
    texts.push_back(section.heading);
    for (const reading::Block& block : section.blocks) {
      for (const auto& [line, highlighted] : block.lines) texts.push_back(line);
    }
  }
  if (brand_ != nullptr) {
    texts.insert(texts.end(), {brand_->name, brand_->subtitle, brand_->footer});
    for (const std::string& contact : brand_->contact) texts.push_back(contact);
  }
  context_.reset(pango_font_map_create_context(fonts.for_texts(texts)));
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context_.get(), options);
  cairo_font_options_destroy(options);
  pango_context_set_language(context_.get(), pango_language_from_string(settings_.lang.c_str()));
  pango_cairo_update_context(cairo_, context_.get());
}

void Typesetter::draw_row(const Row& row, double top) {
  for (const Piece& piece : row.pieces) {
    if (piece.opens != nullptr) cairo_tag_begin(cairo_, piece.opens, "");
    cairo_move_to(cairo_, left_ + piece.x, top + piece.baseline);
    pango_cairo_show_layout_line(cairo_, pango_layout_get_line_readonly(piece.layout, piece.line));
    if (piece.closes != nullptr) cairo_tag_end(cairo_, piece.closes);
  }
}

void Typesetter::draw_footer(int sheet) {
  // The page number in the middle; with a brand's footer line, the line at
  // the left and the number at the right.
  const bool branded = brand_ != nullptr && !brand_->footer.empty();
  PangoLayout* number = layout(std::to_string(sheet), font(kBodyFace, kFooterSize), false, width_);
  pango_layout_set_alignment(number, branded ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_CENTER);
  const double baseline = settings_.paper_height - kFooterMm * kPointsPerMm;
  cairo_move_to(cairo_, left_, baseline - points(pango_layout_get_baseline(number)));
  pango_cairo_show_layout(cairo_, number);
  if (branded) {
    PangoLayout* line = layout(brand_->footer, font(kBodyFace, kFooterSize, PANGO_WEIGHT_NORMAL, PANGO_STYLE_ITALIC),
                               false, width_ * 0.8);
    pango_layout_set_ellipsize(line, PANGO_ELLIPSIZE_END);
    pango_layout_set_height(line, 0);
    cairo_move_to(cairo_, left_, baseline - points(pango_layout_get_baseline(line)));
    pango_cairo_show_layout(cairo_, line);
  }
}

// The brand at the foot of the cover, its lines centred and ending at the
// text block's foot: the logo, the name in the accent, the subtitle, the
// contact lines.
void Typesetter::draw_brand_block() {
  const Brand& brand = *brand_;
  struct Line {
    PangoLayout* layout;
    double width;
    double height;
  };
  std::vector<Line> lines;
  auto add = [&](const std::string& text, Font face) {
    PangoLayout* made = layout(text, face, false, width_);
    int w = 0;
    int h = 0;
    pango_layout_get_size(made, &w, &h);
    lines.push_back(Line{made, points(w), points(h)});
  };
  add(brand.name, font(kBodyFace, 13, PANGO_WEIGHT_BOLD));
  if (!brand.subtitle.empty()) add(brand.subtitle, font(kBodyFace, 10, PANGO_WEIGHT_NORMAL, PANGO_STYLE_ITALIC));
  for (const std::string& contact : brand.contact) add(contact, font(kBodyFace, 9));
  double height = 0;
  for (const Line& line : lines) height += line.height + 2;
  constexpr double kLogoMaxHeightMm = 22;
  constexpr double kLogoMaxWidthMm = 70;
  brand::Box logo{};
  if (brand.logo) {
    logo = brand::fit_logo(*brand.logo, {0, 0, kLogoMaxWidthMm * kPointsPerMm, kLogoMaxHeightMm * kPointsPerMm});
    height += logo.height + 8;
  }
  double y = bottom_ - height;
  if (brand.logo) {
    brand::draw_logo(cairo_, *brand.logo, {left_ + (width_ - logo.width) / 2, y, logo.width, logo.height});
    y += logo.height + 8;
  }
  const std::optional<brand::Colour> accent = brand::text_accent_colour(brand);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    cairo_tag_begin(cairo_, "P", "");
    if (i == 0 && accent) cairo_set_source_rgb(cairo_, accent->red, accent->green, accent->blue);
    cairo_move_to(cairo_, left_ + (width_ - lines[i].width) / 2, y);
    pango_cairo_show_layout(cairo_, lines[i].layout);
    cairo_set_source_rgb(cairo_, 0, 0, 0);
    cairo_tag_end(cairo_, "P");
    y += lines[i].height + 2;
  }
}

void Typesetter::draw_cover() {
  const std::vector<std::string>& banner = reader_.banner();
  struct Line {
    std::string text;
    Font face;
    double gap_after;
    const char* tag;
    double spacing = 0;
  };
  std::vector<Line> lines;
  if (!banner.empty()) {
    const base::TitleWords words = base::title_words(banner[0]);
    lines.push_back({words.words, font(kBodyFace, 13), 8, "P", 4});
  }
  if (banner.size() > 1) lines.push_back({base::title_words(banner[1]).words, font(kBodyFace, 11, PANGO_WEIGHT_NORMAL, PANGO_STYLE_ITALIC), 48, "P"});
  // The couple, a name to a line with "and" between: each line but the last
  // ends with a blank, so that the names read as words in the document's
  // text.
  std::vector<std::string> names;
  for (std::size_t i = 2; i < banner.size(); ++i) {
    if (!names.empty()) names.push_back("and");
    names.push_back(reading::name_case(base::title_words(banner[i]).words));
  }
  if (names.empty()) names.push_back(settings_.title);
  const std::size_t names_at = lines.size();
  for (std::size_t i = 0; i < names.size(); ++i) {
    lines.push_back({names[i], font(kBodyFace, 24, PANGO_WEIGHT_BOLD), i + 1 == names.size() ? 36.0 : 6.0, "H"});
  }
  if (const auto date = reading::date_words(settings_.date)) {
    lines.push_back({date->words, font(kBodyFace, 12), 0, "P"});
  }
  struct Drawn {
    PangoLayout* layout;
    double width;
    double height;
  };
  std::vector<Drawn> made;
  double height = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Line& line = lines[i];
    const bool goes_on = i >= names_at && i + 1 < names_at + names.size();
    PangoAttrList* attributes = pango_attr_list_new();
    if (line.spacing > 0) pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(pango_units(line.spacing)));
    PangoLayout* each = layout(line.text, line.face, false, width_, attributes);
    int w = 0;
    int h = 0;
    pango_layout_get_size(each, &w, &h);
    if (goes_on) pango_layout_set_text(each, (line.text + " ").c_str(), -1);
    height += points(h) + line.gap_after;
    made.push_back(Drawn{each, points(w), points(h)});
  }
  double y = top_ + (bottom_ - top_ - height) * 0.38;
  for (std::size_t i = 0; i < made.size(); ++i) {
    const bool opens = i < names_at || i == names_at || i >= names_at + names.size();
    const bool closes = i < names_at || i + 1 >= names_at + names.size();
    if (opens) cairo_tag_begin(cairo_, lines[i].tag, "");
    cairo_move_to(cairo_, left_ + (width_ - made[i].width) / 2, y);
    pango_cairo_show_layout(cairo_, made[i].layout);
    if (closes) cairo_tag_end(cairo_, lines[i].tag);
    y += made[i].height + lines[i].gap_after;
  }
  if (brand_ != nullptr) draw_brand_block();
  cairo_show_page(cairo_);
}

void Typesetter::draw_contents(const std::vector<std::pair<std::string, int>>& entries) {
  const int sheet = 2;
  cairo_pdf_surface_add_outline(surface_, CAIRO_PDF_OUTLINE_ROOT, "Contents", target(sheet, left_, top_).c_str(),
                                cairo_pdf_outline_flags_t{});
  cairo_tag_begin(cairo_, "H1", "");
  PangoLayout* heading = layout("Contents", font(kBodyFace, kChapterSize, PANGO_WEIGHT_BOLD), false, width_);
  cairo_move_to(cairo_, left_, top_);
  pango_cairo_show_layout(cairo_, heading);
  cairo_tag_end(cairo_, "H1");
  int h = 0;
  pango_layout_get_size(heading, nullptr, &h);
  double y = top_ + points(h) + 2 * kChapterAfter;
  cairo_tag_begin(cairo_, "TOC", "");
  const Font face = font(kBodyFace, kBodySize + 0.5);
  for (const auto& [name, page] : entries) {
    PangoLayout* number = layout(std::to_string(page), face, false, width_);
    int number_width = 0;
    int line_height = 0;
    pango_layout_get_size(number, &number_width, &line_height);
    // The title ends with a blank, so that it reads apart from its number.
    PangoLayout* title = layout(name + " ", face, false, width_ - points(number_width) - 3 * kCellGap);
    int title_width = 0;
    int title_height = 0;
    pango_layout_get_size(title, &title_width, &title_height);
    cairo_tag_begin(cairo_, "TOCI", "");
    cairo_tag_begin(cairo_, CAIRO_TAG_LINK, ("page=" + std::to_string(page) + " pos=[" +
                                             std::to_string(static_cast<int>(left_)) + " " +
                                             std::to_string(static_cast<int>(top_)) + "]").c_str());
    cairo_move_to(cairo_, left_, y);
    pango_cairo_show_layout(cairo_, title);
    // Dotted leaders from the title's last line to the page number.
    const double baseline = y + points(title_height) - points(line_height) + points(pango_layout_get_baseline(number));
    PangoLayoutIter* iter = pango_layout_get_iter(title);
    while (!pango_layout_iter_at_last_line(iter)) pango_layout_iter_next_line(iter);
    PangoRectangle last;
    pango_layout_iter_get_line_extents(iter, nullptr, &last);
    pango_layout_iter_free(iter);
    const double dots_from = left_ + points(last.x + last.width) + 6;
    const double dots_to = left_ + width_ - points(number_width) - 6;
    cairo_save(cairo_);
    cairo_set_source_rgb(cairo_, 0.45, 0.45, 0.45);
    for (double x = dots_to; x > dots_from; x -= 5) {
      cairo_arc(cairo_, x, baseline - 0.6, 0.55, 0, 2 * M_PI);
      cairo_fill(cairo_);
    }
    cairo_restore(cairo_);
    cairo_move_to(cairo_, left_ + width_ - points(number_width), y + points(title_height) - points(line_height));
    pango_cairo_show_layout(cairo_, number);
    cairo_tag_end(cairo_, CAIRO_TAG_LINK);
    cairo_tag_end(cairo_, "TOCI");
    y += points(title_height) + 7;
  }
  cairo_tag_end(cairo_, "TOC");
  draw_footer(sheet);
  cairo_show_page(cairo_);
}

std::string Typesetter::run(int& sheets) {
  start_document();
  build_flow();
  const std::vector<FlowPage> pages = paginate();
  // The cover, the contents, then the chapters: the first body sheet is 3.
  constexpr int kFirstBodySheet = 3;
  std::vector<std::pair<std::string, int>> entries;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (const Placed& placed : pages[p]) {
      const Item& item = flow_[placed.item];
      if (placed.row == 0 && !item.outline.empty())
        entries.emplace_back(item.outline, kFirstBodySheet + static_cast<int>(p));
    }
  }
  cairo_tag_begin(cairo_, "Document", "");
  draw_cover();
  draw_contents(entries);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const int sheet = kFirstBodySheet + static_cast<int>(p);
    for (const Placed& placed : pages[p]) {
      const Item& item = flow_[placed.item];
      if (placed.row == 0) {
        if (!item.outline.empty()) {
          cairo_pdf_surface_add_outline(surface_, CAIRO_PDF_OUTLINE_ROOT, item.outline.c_str(),
                                        target(sheet, left_, placed.top).c_str(), cairo_pdf_outline_flags_t{});
        }
        cairo_tag_begin(cairo_, item.tag, "");
      }
      if (item.kind == Item::Kind::kTable) cairo_tag_begin(cairo_, "TR", "");
      const std::optional<brand::Colour> accent =
          brand_ != nullptr && item.kind == Item::Kind::kChapter ? brand::text_accent_colour(*brand_) : std::nullopt;
      if (accent) cairo_set_source_rgb(cairo_, accent->red, accent->green, accent->blue);
      if (item.shade > 0) cairo_set_source_rgb(cairo_, item.shade, item.shade, item.shade);
      draw_row(item.rows[placed.row], placed.top);
      if (accent || item.shade > 0) cairo_set_source_rgb(cairo_, 0, 0, 0);
      if (item.kind == Item::Kind::kTable) cairo_tag_end(cairo_, "TR");
      if (placed.row + 1 == item.rows.size()) cairo_tag_end(cairo_, item.tag);
    }
    draw_footer(sheet);
    cairo_show_page(cairo_);
  }
  cairo_tag_end(cairo_, "Document");
  sheets = kFirstBodySheet - 1 + static_cast<int>(pages.size());
  cairo_destroy(cairo_);
  cairo_ = nullptr;
  cairo_surface_finish(surface_);
  const cairo_status_t status = cairo_surface_status(surface_);
  if (status != CAIRO_STATUS_SUCCESS) throw booklet_failure(cairo_status_to_string(status));
  std::optional<std::string> with_language = pdf::with_catalog_language(pdf_, settings_.lang);
  if (!with_language) throw booklet_failure("the document's catalog cannot take its language");
  return std::move(*with_language);
}

}  // namespace

BookletDevice::BookletDevice(BookletSettings settings)
    : settings_(std::move(settings)), reader_(settings_.page_length, settings_.top_margin) {}

BookletDevice::~BookletDevice() = default;

void BookletDevice::send_raw(std::string_view) {}

void BookletDevice::print_line(std::string_view text, int column) {
  print(PrintedLine{LineKind::kPassage, text, column, false, 0});
}

void BookletDevice::print(const PrintedLine& line) { reader_.read(line); }

void BookletDevice::form_feed() { reader_.end_page(); }

void BookletDevice::take_brand(const std::shared_ptr<const Brand>& brand) { brand_ = brand; }

int BookletDevice::page_count() const { return sheets_ > 0 ? sheets_ : reader_.page_count(); }

std::string BookletDevice::finish() {
  Typesetter typesetter(settings_, reader_, brand_.get());
  return typesetter.run(sheets_);
}

}  // namespace affinity::book
