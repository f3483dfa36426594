#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "affinity/printer.h"

// The printed pages as a PDF document: one PDF page per printed page, the
// lines in DejaVu Sans Mono at their print columns, the printer codes left out.
namespace affinity::pdf {

// A sheet size in PostScript points (1/72 inch).
struct PaperSize {
  std::string name;
  double width = 0;
  double height = 0;
};

// The sheet size called `name` (a4, letter, ...), or nothing when the system
// knows no such size.
std::optional<PaperSize> find_paper(const std::string& name);
// The system's paper size (PAPERSIZE, /etc/papersize, then the default).
PaperSize system_paper();
// The names of the sizes find_paper knows, in the system's order.
std::vector<std::string> paper_names();

struct PdfSettings {
  PaperSize paper;
  // The printout's page length in lines: so many lines fill the sheet's height.
  int page_length = 66;
  std::string title;                         // UTF-8
  std::optional<long long> creation_time;    // seconds since 1970; none: now
};

class PdfDevice : public Printer {
 public:
  // Finds the font. Throws RunError when DejaVu Sans Mono is not
  // installed or cannot be loaded.
  explicit PdfDevice(PdfSettings settings);
  ~PdfDevice() override;
  PdfDevice(const PdfDevice&) = delete;
  PdfDevice& operator=(const PdfDevice&) = delete;

  // Printer codes are for a printer: nothing of them is drawn.
  void send_raw(std::string_view bytes) override;
  // CP437 text, each byte as its glyph (1 to 31 and 127 in their graphic forms).
  void print_line(std::string_view text, int column) override;
  // Ends the PDF page.
  void form_feed() override;

  // Pages drawn so far, the one being filled included when it holds lines.
  int page_count() const;
  // Ends the document (a page still being filled becomes the last one) and
  // gives its bytes. Throws RunError when cairo fails.
  std::string finish();

 private:
  struct Line {
    int column;
    std::string text;
  };
  struct Render;

  void draw_page();

  PdfSettings settings_;
  std::unique_ptr<Render> render_;
  std::vector<Line> page_;
  int pages_drawn_ = 0;
};

}  // namespace affinity::pdf
