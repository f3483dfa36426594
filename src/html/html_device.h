#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "affinity/printer.h"
#include "chapters/explanation.h"
#include "reading/report_reading.h"

// The printed report as one self-contained web page: the same lines as the
// printout, drawn by what each line is (headings, paragraphs, the personal
// data), for a phone, a desktop and a browser's print.
namespace affinity::html {

struct HtmlSettings {
  std::string title;          // UTF-8: "Affinity: NAME and NAME"
  std::string description;    // UTF-8: what the page is, for a search or a link's preview; empty: none
  std::string lang = "en";    // a language tag
  std::string date;           // the date the report counts ages to, MM-DD-YYYY; empty: none
  double paper_width_mm = 0;  // the sheet of the page's print layout
  double paper_height_mm = 0;
  // The printout's page length and top margin in lines: what of its blank
  // lines fills a page and what is the report's own spacing.
  int page_length = 0;
  int top_margin = 0;
  // Why each chapter's letters: each of its chapters is given to the section
  // of the report that holds that chapter's person or pair headings, found
  // by the chapter's code; nothing: none.
  std::shared_ptr<const chapters::Explanation> explanation;
};

class HtmlDevice : public Printer {
 public:
  explicit HtmlDevice(HtmlSettings settings);

  // Printer codes are for a printer: nothing of them is written.
  void send_raw(std::string_view bytes) override;
  // A line without a kind: a line of a passage.
  void print_line(std::string_view text, int column) override;
  // Ends the printed page: the next chapter that starts on the new page
  // starts a new sheet in the browser's print, too.
  void form_feed() override;
  // Footers are left out: the browser numbers its own pages.
  void print(const PrintedLine& line) override;
  // The brand heads the page (its logo, name and subtitle) and ends it (its
  // footer line and contact lines), with its accent as their rules.
  void take_brand(const std::shared_ptr<const Brand>& brand) override;

  // Printed pages so far, the one being filled included when it holds lines.
  int page_count() const;
  // The whole page, UTF-8.
  std::string finish() const;

 private:
  HtmlSettings settings_;
  reading::ReportReader reader_;
  std::shared_ptr<const Brand> brand_;
};

}  // namespace affinity::html
