#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "affinity/brand.h"
#include "affinity/printer.h"
#include "book/hyphenation.h"
#include "reading/report_reading.h"

namespace affinity::chapters {
struct Explanation;
}  // namespace affinity::chapters

// The report typeset as a booklet, a PDF document: a cover with the couple's
// names and the date, a contents page, then the chapters, their passages
// reflowed into justified and hyphenated paragraphs in DejaVu Serif, laid out
// by Pango over cairo; the printed lines are read by their kinds as the web
// page reads them.
namespace affinity::book {

// The least margin of every sheet, on every side: nothing is drawn nearer
// the sheet's edge.
inline constexpr double kLeastMarginMm = 15;

struct BookletSettings {
  double paper_width = 0;   // the sheet, in PostScript points
  double paper_height = 0;
  std::string title;                       // UTF-8
  std::string subject;                     // UTF-8; empty: none
  std::string creator = "affinity";        // UTF-8, the program and its version
  std::string lang = "en";                 // the document's language tag: its /Lang and its hyphenation
  std::optional<long long> creation_time;  // seconds since 1970; none: now
  std::string date;                        // the date the report counts ages to, MM-DD-YYYY; empty: none
  // The printout's page length and top margin in lines, as the web page
  // reads them.
  int page_length = 66;
  int top_margin = 0;
  std::string hyphenation_folder = kHyphenationFolder;
  // Why each chapter's letters, after the chapter as on the web page;
  // nothing: none.
  std::shared_ptr<const chapters::Explanation> explanation;
};

class BookletDevice : public Printer {
 public:
  explicit BookletDevice(BookletSettings settings);
  ~BookletDevice() override;
  BookletDevice(const BookletDevice&) = delete;
  BookletDevice& operator=(const BookletDevice&) = delete;

  // Printer codes are for a printer: nothing of them is drawn.
  void send_raw(std::string_view bytes) override;
  // A line of a passage.
  void print_line(std::string_view text, int column) override;
  void print(const PrintedLine& line) override;
  void form_feed() override;
  // The practitioner's brand: the logo, name, subtitle and contact lines at
  // the cover's foot, the footer line beside each page number, the chapters'
  // headings in the accent.
  void take_brand(const std::shared_ptr<const Brand>& brand) override;

  // The booklet's sheets once finish() has run; before it, the printed
  // pages so far.
  int page_count() const;
  // Typesets the report and gives the document's bytes. The structure: the
  // couple's names tagged H, each chapter's heading H1 with an outline entry
  // and a line of the contents, a person's or the pair's heading H2, passages
  // P, the personal data a Table of rows and cells; the contents a TOC whose
  // lines link to their pages. Throws RunError when cairo or Pango fails.
  std::string finish();

 private:
  BookletSettings settings_;
  reading::ReportReader reader_;
  std::shared_ptr<const Brand> brand_;
  int sheets_ = 0;
};

}  // namespace affinity::book
