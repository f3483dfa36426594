#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "affinity/printer.h"

// The printed report read back into its parts by what each line is: the
// banner's texts, then sections (a chapter, the personal data), each a
// heading and runs of lines drawn as one. A document that draws the report
// its own way (the web page, the booklet) reads the lines with this and
// draws the parts.
namespace affinity::reading {

// A run of lines drawn as one: a paragraph, a preformatted block, a person
// or pair heading, one person's personal data.
struct Block {
  enum class Kind { kParagraph, kPreformatted, kSubheading, kData };
  Kind kind = Kind::kParagraph;
  std::vector<std::pair<std::string, bool>> lines;  // UTF-8 text as printed, highlighted
};

struct Section {
  std::string heading;        // UTF-8, its words; empty: text before the first heading
  bool spaced = false;        // the printout spaces its letters out
  bool starts_page = false;   // the printout starts a new page with it
  bool personal_data = false;
  bool chapter = false;       // it holds person or pair headings
  std::string chapter_code;   // the chapter its lines belong to; empty: none
  std::vector<Block> blocks;
};

// Takes the printed lines in order, as a printer does, and files them into
// the banner and the sections.
class ReportReader {
 public:
  // The printout's page length and top margin in lines: what of its blank
  // lines fills a page and what is the report's own spacing.
  ReportReader(int page_length, int top_margin) : page_length_(page_length), top_margin_(top_margin) {}

  void read(const PrintedLine& line);
  // The printed page ends (a form feed).
  void end_page();

  // Printed pages so far, the one being filled included when it holds lines.
  int page_count() const { return pages_ended_ + (page_has_lines_ ? 1 : 0); }
  // The banner's texts without their frame, UTF-8: the product's name, its
  // subtitle, then the names.
  const std::vector<std::string>& banner() const { return banner_; }
  const std::vector<Section>& sections() const { return sections_; }

 private:
  Section& section();
  void open_section(std::string heading, bool personal_data, bool starts_page, std::string_view chapter_code);
  void add_line(Block::Kind kind, std::string text, bool highlighted);

  int page_length_ = 0;
  int top_margin_ = 0;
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

// The text without the blanks at its ends.
std::string trimmed(std::string_view text);

// A name as a heading writes it: each part of it with its first letter as
// printed and the further letters small ("HOHENSTEIN-WALDBURG" ->
// "Hohenstein-Waldburg"); the capitals of code page 437 above ASCII, which
// UTF-8 writes as C3 80 to C3 9E, take their small forms too.
std::string name_case(std::string_view utf8);

// The couple the banner names, each name as name_case writes it, joined by
// " and "; empty when the banner names nobody.
std::string couple(const std::vector<std::string>& banner);

// A date as the report gives it, MM-DD-YYYY, in words.
struct DateWords {
  std::string iso;    // "2026-06-15"
  std::string words;  // "15 June 2026"
};
// Nothing for a text that is no such date.
std::optional<DateWords> date_words(std::string_view date);

// Where a document puts each chapter's explanation: after the last of the
// chapter's sections that holds its person or pair headings. Gives the code
// of the chapter explained after `sections[index]`, or empty.
std::string explained_chapter(const std::vector<Section>& sections, std::size_t index);
// A chapter's name for its explanation: its first heading, else "chapter
// CODE".
std::string chapter_name(const std::vector<Section>& sections, std::string_view code);

}  // namespace affinity::reading
