#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "affinity/printer.h"

// The printed report as one self-contained web page: the same lines as the
// printout, drawn by what each line is (headings, paragraphs, the personal
// data), for a phone, a desktop and a browser's print.
namespace affinity::html {

// Why a person got a chapter's letter, as the explanation gives it. Texts
// are UTF-8.
struct LetterRule {
  int order = 0;  // the rule's row in the chapter's table
  std::string letter;
  std::string condition;
};

struct LetterTable {
  std::string name;  // "" for the person's one table, else "birth name" or "current name"
  std::vector<std::string> steps;
  std::vector<std::pair<std::string, std::string>> values;  // what the rules read, by name
  std::vector<LetterRule> matched;  // every rule that held, in table order; the last decides
  std::string start;                // the letter when no rule holds
  std::string letter;
};

struct PersonExplanation {
  std::string name;  // as the report's headings give it
  std::string letter;
  std::vector<LetterTable> tables;
  std::vector<std::string> steps;  // after the tables: the merge by rank
};

struct ChapterExplanation {
  std::string code;  // "2P2", ...
  std::vector<PersonExplanation> persons;
  std::vector<std::string> steps;  // on both letters together
  std::vector<std::string> keys;   // the lookups and what changed the keys, in order
};

struct HtmlSettings {
  std::string title;          // UTF-8: "Affinity: NAME and NAME"
  std::string lang = "en";    // a language tag
  std::string date;           // the date the report counts ages to, MM-DD-YYYY; empty: none
  double paper_width_mm = 0;  // the sheet of the page's print layout
  double paper_height_mm = 0;
  // The printout's page length and top margin in lines: what of its blank
  // lines fills a page and what is the report's own spacing.
  int page_length = 0;
  int top_margin = 0;
  // The chapters in report order, each given to the section of the report
  // that holds a chapter's person or pair headings, in turn; empty: none.
  std::vector<ChapterExplanation> explanations;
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

  // Printed pages so far, the one being filled included when it holds lines.
  int page_count() const;
  // The whole page, UTF-8.
  std::string finish() const;

 private:
  // A run of lines drawn as one: a paragraph, a preformatted block, a person
  // or pair heading, one person's personal data.
  struct Block {
    enum class Kind { kParagraph, kPreformatted, kSubheading, kData };
    Kind kind = Kind::kParagraph;
    std::vector<std::pair<std::string, bool>> lines;  // UTF-8 text, highlighted
  };
  struct Section {
    std::string heading;        // UTF-8; empty: text before the first heading
    bool starts_page = false;   // the printout starts a new page with it
    bool personal_data = false;
    bool chapter = false;       // it holds person or pair headings
    std::vector<Block> blocks;
  };

  Section& section();
  void open_section(std::string heading, bool personal_data, bool starts_page);
  void add_line(Block::Kind kind, std::string text, bool highlighted);

  HtmlSettings settings_;
  std::vector<std::string> banner_;
  std::vector<Section> sections_;
  bool block_open_ = false;    // the next line of the same kind joins the last block
  bool heading_open_ = false;  // the next chapter heading line joins the section's heading
  int blank_run_ = 0;          // the report's blank lines since its last line of text
  int margin_left_ = 0;        // top margin lines still to come on this page
  int pages_ended_ = 0;
  bool page_has_lines_ = false;
  bool page_has_text_ = false;  // a line other than a blank one or the footer
};

}  // namespace affinity::html
