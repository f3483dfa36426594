#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace affinity {

// Reading a PDF back with poppler-utils, as a user's tools see it.
namespace testing_support {

struct PdfWord {
  std::string text;
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

struct PdfPage {
  double width = 0, height = 0;
  std::vector<PdfWord> words;
};

// pdfinfo's field, such as "Pages" or "Page size"; empty when it has none.
std::string pdf_info(const std::filesystem::path& pdf, const std::string& field);
// pdftotext -layout of one page (from 1), blanks counted by its column width.
std::string pdf_page_text(const std::filesystem::path& pdf, int page);
// pdftotext -bbox: every page with its words and their boxes, in points.
std::vector<PdfPage> pdf_words(const std::filesystem::path& pdf);
// pdffonts' table.
std::string pdf_fonts(const std::filesystem::path& pdf);

// The box around every mark of a page (from 1) drawn by pdftoppm at `dpi`,
// in points from the sheet's top left corner: any pixel not white is a mark.
// Empty (all zero) for a page without marks.
struct InkBox {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool empty = true;
};
InkBox pdf_ink_box(const std::filesystem::path& pdf, int page, int dpi = 150);

// The document's outline as mutool reads it: each entry's title and the
// page it opens, in order.
struct OutlineEntry {
  std::string title;
  int page = 0;
  bool operator==(const OutlineEntry&) const = default;
};
std::vector<OutlineEntry> pdf_outline(const std::filesystem::path& pdf);

// The label of each page, as a viewer shows it: from the document's page
// label ranges (decimal labels only), pages outside them numbered from 1.
std::vector<std::string> pdf_page_labels(const std::filesystem::path& pdf, int pages);

// pdfinfo -struct-text: the document's structure tree with its text.
std::string pdf_structure(const std::filesystem::path& pdf);

// What a page (from 1) draws, its content stream uncompressed, as mutool shows it.
std::string pdf_page_content(const std::filesystem::path& pdf, int page);

// The lines of a page that hold something, trailing blanks removed and the
// blanks that all of them begin with taken off, so that a printout and the
// text taken from its PDF compare line by line.
std::vector<std::string> text_lines(const std::string& text);

// A raw printout cut at its form feeds: each page's lines as Unicode (the
// bytes' glyphs), as text_lines gives them. The printer codes are left out:
// the start codes begin the first page, the end codes follow the last form
// feed.
std::vector<std::vector<std::string>> printout_pages(const std::string& printout, const std::string& start_codes,
                                                     const std::string& end_codes);

}  // namespace testing_support

}  // namespace affinity
