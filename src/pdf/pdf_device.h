#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "affinity/printer.h"
#include "base/fault.h"

// The printed pages as a PDF document: one PDF page per printed page, the
// lines in DejaVu Sans Mono at their print columns, the printer codes left out.
namespace affinity::pdf {

// A sheet size in PostScript points (1/72 inch).
struct PaperSize {
  std::string name;
  double width = 0;
  double height = 0;
};

// The sheet size called `name` (a4, letter, ...; any case), or nothing when
// the system knows no such size.
std::optional<PaperSize> find_paper(const std::string& name);
// The names of the sizes find_paper knows, in the system's order.
std::vector<std::string> paper_names();

// Where the system's paper size is read, in this order: PAPERSIZE, the file
// PAPERCONF names, /etc/papersize, then the paper table's default.
struct PaperSources {
  std::optional<std::string> papersize;      // PAPERSIZE: a size name
  std::optional<std::string> paperconf;      // PAPERCONF: a file that names the size
  std::string papersize_file = "/etc/papersize";
};

// The sources as the environment gives them.
PaperSources paper_sources_from_environment();

struct SystemPaper {
  PaperSize size;
  // Why a source that was set was passed over, and which size was taken
  // instead; empty when the first source that was set named a size.
  std::string warning;
};

// The system's paper size. A source that names no known size is passed over
// with a warning. A size file is read only when it is a regular file, and
// only its first 4 KiB: a device, a FIFO or a folder there is passed over.
SystemPaper system_paper(const PaperSources& sources);

// The font file tried first: DejaVu Sans Mono as Debian installs it
// (fonts-dejavu-core). fontconfig is asked only when it is missing or holds
// another font. Its face is opened and measured once in a process, and the
// documents of every thread draw with it.
inline constexpr const char* kKnownFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

struct PdfSettings {
  PaperSize paper;
  // The printout's page length in lines: the sheet holds so many lines, or
  // more when a printed page of the report is longer (a top margin); 0: 66.
  int page_length = 66;
  std::string title;                         // UTF-8
  std::string subject;                       // UTF-8; empty: none
  std::string creator = "affinity";          // UTF-8, the program and its version
  std::string lang;                          // the document's language tag; empty: none
  std::optional<long long> creation_time;    // seconds since 1970; none: now
  // The font file to open before asking fontconfig; empty: fontconfig only.
  std::string font_file = kKnownFontFile;
};

// Every sheet of a document is laid out alike: one type size and one line
// pitch for all, the largest that fit the longest printed page and the widest
// line (80 columns at least) inside a margin of kMarginMm on every side, so
// that every mark stands where a printer can print it. The lines of a page
// stand from the top in their order; a page's footer, and what follows it on
// its page, stand at the foot of the sheet, at the same height on every sheet.
inline constexpr double kMarginMm = 12;
// A brand stands on the first sheet in the top margin's band from
// kBrandBandTopMm below the sheet's edge to kBrandBandGapMm above the text.
inline constexpr double kBrandBandTopMm = 4;
inline constexpr double kBrandBandGapMm = 1.5;

class PdfDevice : public Printer {
 public:
  // Finds the font and starts the document. The fault "cannot make the PDF
  // pages: ..." when DejaVu Sans Mono is not installed or cannot be loaded,
  // or when FreeType or cairo cannot start.
  static base::Result<std::unique_ptr<PdfDevice>> open(PdfSettings settings);
  // Whether a document whose settings name `font_file` draws with the face
  // the process keeps (the known font file, opened here the first time it is
  // asked for), so that documents of many threads draw with one font face;
  // false for a font looked for again for each document.
  static bool shares_process_font(const std::string& font_file);
  ~PdfDevice() override;
  PdfDevice(const PdfDevice&) = delete;
  PdfDevice& operator=(const PdfDevice&) = delete;

  // Printer codes are for a printer: nothing of them is drawn.
  void send_raw(std::string_view bytes) override;
  // A line of a passage.
  void print_line(std::string_view text, int column) override;
  // CP437 text, each byte as its glyph (1 to 31 and 127 in their graphic
  // forms). The document's outline has an entry for each chapter heading
  // (its lines in one entry) and one for the personal data page, each
  // opening its sheet; headings are tagged H1 (chapters, the personal data
  // page's title) and H2 (a person's or the pair's part), passages and the
  // personal data P; the banner (a frame drawn in characters, around the
  // names the title and the personal data give), footers, separators and
  // blanks are left out of the structure, and what of them is drawn is
  // marked as an artifact. The text is black in DeviceGray. A footer's page
  // number labels its sheet.
  void print(const PrintedLine& line) override;
  // Ends the page.
  void form_feed() override;
  // The brand goes on the first sheet's top margin (draw_brand).
  void take_brand(const std::shared_ptr<const Brand>& brand) override;

  // Pages so far, the one being filled included when it holds lines.
  int page_count() const;
  // Lays out and draws every page, ends the document (a page still being
  // filled becomes the last one) and gives its bytes. Throws RunError when
  // cairo fails.
  std::string finish();

 private:
  struct Line {
    LineKind kind;
    int column;
    std::string text;
    int page_number;  // 0: not known
  };
  using Page = std::vector<Line>;
  struct Font;
  struct Render;
  struct Layout;

  explicit PdfDevice(PdfSettings settings);
  // Finds the font and starts the document (open).
  std::optional<base::Fault> start();
  Layout layout() const;
  // Draws the page as sheet `number`, labelled `label` (0: no label).
  void draw_page(const Layout& layout, const Page& page, int number, int label);
  void draw_brand(const Layout& layout);

  PdfSettings settings_;
  std::unique_ptr<Render> render_;
  std::vector<Page> pages_;  // ended by a form feed
  Page page_;                // being filled
  std::shared_ptr<const Brand> brand_;
};

}  // namespace affinity::pdf
