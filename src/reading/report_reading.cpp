/*
 * Rebuilds flowing sections and blocks from the lines of a paged report. read() takes the lines in
 * print order, with end_page() between pages, and the reader carries over from line to line how
 * many blanks it has seen and whether a block or heading may still grow. Tests on single
 * characters run on the code page 437 bytes, before the text becomes UTF-8. The free functions
 * after the reader turn banner lines, dates and finished sections into words for display.
 */
#include "reading/report_reading.h"

#include <utility>

#include "base/cp437.h"
#include "base/spaced_title.h"

namespace affinity::reading {
namespace {

// Characters that draw frames and blocks (code page 437 0xB0 to 0xDF).
bool box_drawing(unsigned char c) { return c >= 0xB0 && c <= 0xDF; }

// A line laid out in columns or drawn with frames, which reflowing would
// spoil: box-drawing characters, three blanks between words, or a rule of
// four dashes, equals signs, underscores, plus signs, bars or stars.
bool laid_out(std::string_view cp437) {
  const std::size_t first = cp437.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const std::size_t last = cp437.find_last_not_of(' ');
  // Blanks at both ends are cut first, so a deep indent alone does not count as columns.
  const std::string_view inner = cp437.substr(first, last - first + 1);
  if (inner.find("   ") != std::string_view::npos) return true;
  int run = 0;
  char previous = 0;
  for (const char ch : inner) {
    const auto c = static_cast<unsigned char>(ch);
    if (box_drawing(c)) return true;
    // Counts equal characters in a row: "----" reaches 4 at its last dash, while "-=-=" stays at
    // 1.
    run = ch == previous ? run + 1 : 1;
    previous = ch;
    if (run >= 4 && std::string_view("-=_+|*").find(ch) != std::string_view::npos) return true;
  }
  return false;
}

// A banner line without its frame: the stars, bars, plus signs, dashes and
// box-drawing characters at both ends.
std::string without_frame(std::string_view cp437) {
  // Only the ends are stripped, so "| MARY-ANN |" keeps its inner hyphen as "MARY-ANN"; a line
  // that is all frame comes back empty, and read() then drops it.
  auto frame = [](char ch) {
    return ch == ' ' || ch == '*' || ch == '+' || ch == '|' || ch == '-' || box_drawing(static_cast<unsigned char>(ch));
  };
  std::size_t first = 0;
  std::size_t end = cp437.size();
  while (first < end && frame(cp437[first])) ++first;
  while (end > first && frame(cp437[end - 1])) --end;
  return std::string(cp437.substr(first, end - first));
}

}  // namespace

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // An all-blank text has to leave here, since substr throws when it starts at npos.
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// blank_run_ and block_open_ are left alone on purpose of the page change: a paragraph may run on
// over it, and blanks before it still count as a break.
void ReportReader::end_page() {
  ++pages_ended_;
  page_has_lines_ = false;
  page_has_text_ = false;
  margin_left_ = top_margin_;
}

Section& ReportReader::section() {
  // A line that comes before any heading gets an unnamed section, so back() always has something
  // to return.
  if (sections_.empty()) sections_.emplace_back();
  return sections_.back();
}

void ReportReader::open_section(std::string heading, bool personal_data, bool starts_page,
                                std::string_view chapter_code) {
  Section next;
  base::TitleWords words = base::title_words(heading);
  next.heading = std::move(words.words);
  next.spaced = words.spaced;
  next.chapter_code = chapter_code;
  next.starts_page = starts_page;
  next.personal_data = personal_data;
  sections_.push_back(std::move(next));
  // Without this the next line could count as a continuation, though the new section has no blocks
  // yet.
  block_open_ = false;
}

// Lines of one kind gather in the last block until something closes it. A subheading always gets a
// block of its own and leaves it closed, so the text below starts afresh.
void ReportReader::add_line(Block::Kind kind, std::string text, bool highlighted) {
  Section& current = section();
  if (!block_open_ || current.blocks.empty() || current.blocks.back().kind != kind ||
      kind == Block::Kind::kSubheading) {
    current.blocks.push_back(Block{kind, {}});
  }
  current.blocks.back().lines.emplace_back(std::move(text), highlighted);
  block_open_ = kind != Block::Kind::kSubheading;
}

void ReportReader::read(const PrintedLine& line) {
  page_has_lines_ = true;
  if (line.kind == LineKind::kFooter) {
    // The blank lines that fill a page to its footer are no spacing of the
    // report's: a passage that goes on over the page stays one paragraph.
    const int padding = page_length_ > 61 ? page_length_ - 61 : 0;
    // With a page length of 66 the padding is 5: a run of 5 blanks drops to 0 and the paragraph
    // goes on, a run of 6 leaves 1 and breaks it.
    blank_run_ = blank_run_ > padding ? blank_run_ - padding : 0;
    return;
  }
  if (line.kind == LineKind::kBlank || trimmed(line.text).empty()) {
    // The first blanks of a page use up its top margin and are not counted as spacing; the first
    // printed line ends the margin, however much is left.
    if (margin_left_ > 0) {
      --margin_left_;
    } else {
      ++blank_run_;
    }
    return;
  }
  margin_left_ = 0;
  if (blank_run_ > 0) block_open_ = false;
  blank_run_ = 0;
  if (line.kind == LineKind::kSeparator) {
    // The stars between chapters: the sections stand apart already, and a
    // chapter after stars at the top of a page still starts that page.
    block_open_ = false;
    return;
  }
  // Text on the very first page never counts as starting a page, because no page has ended yet.
  const bool first_on_page = pages_ended_ > 0 && !page_has_text_;
  // Blank lines return before this point, so a heading stays open across them and its next line
  // can still join it.
  const bool was_heading = heading_open_;
  heading_open_ = false;
  page_has_text_ = true;
  // A chapter whose heading the text base lacks still stands apart, in a
  // section of its own without a heading.
  const bool other_chapter = !line.chapter.empty() && (sections_.empty() || section().chapter_code != line.chapter);
  // A line with an empty chapter stays in the current section. Headings open their section below,
  // and a banner needs none.
  if (other_chapter && line.kind != LineKind::kChapterHeading && line.kind != LineKind::kBanner) {
    open_section({}, false, first_on_page, line.chapter);
  }
  switch (line.kind) {
    case LineKind::kBanner:
      if (std::string text = without_frame(line.text); !text.empty()) banner_.push_back(base::cp437_glyphs_to_utf8(text));
      return;
    case LineKind::kChapterHeading: {
      // The lines of one heading come one below the other, with a blank
      // line between them on paper.
      const std::string text = base::cp437_glyphs_to_utf8(trimmed(line.text));
      if (was_heading && !other_chapter) {
        section().heading += " " + text;
      } else {
        open_section(text, false, first_on_page, line.chapter);
      }
      heading_open_ = true;
      return;
    }
    case LineKind::kPersonHeading:
    case LineKind::kPairHeading:
      section().chapter = true;
      add_line(Block::Kind::kSubheading, base::cp437_glyphs_to_utf8(trimmed(line.text)), line.highlighted);
      return;
    case LineKind::kPersonalData: {
      const std::string text = base::cp437_glyphs_to_utf8(line.text);
      // A line without a colon is the title only while no personal data section is current; inside
      // one it is data like the rest. Data lines keep their leading blanks, the title does not.
      if (text.find(':') == std::string::npos && (sections_.empty() || !section().personal_data)) {
        open_section(trimmed(text), true, first_on_page, line.chapter);
        return;
      }
      add_line(Block::Kind::kData, text, line.highlighted);
      return;
    }
    case LineKind::kPassage:
      // A positive section level starts a new block even with no blank line before it. The layout
      // is judged line by line, so one passage can alternate between paragraph and preformatted
      // blocks.
      if (line.section_level > 0) block_open_ = false;
      add_line(laid_out(line.text) ? Block::Kind::kPreformatted : Block::Kind::kParagraph,
               base::cp437_glyphs_to_utf8(line.text), line.highlighted);
      return;
    case LineKind::kSeparator:
    case LineKind::kFooter:
    case LineKind::kBlank:
      return;
  }
}

std::string name_case(std::string_view utf8) {
  std::string out;
  bool in_word = false;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // 0xC3 leads the two-byte letters U+00C0 to U+00FF, whose capitals lie 0x20 below their small
    // forms: inside a word, C3 89 (É) becomes C3 A9 (é). 0x97 is the multiplication sign and has
    // no small form.
    if (c == 0xC3 && i + 1 < utf8.size()) {
      auto next = static_cast<unsigned char>(utf8[i + 1]);
      if (in_word && next >= 0x80 && next <= 0x9E && next != 0x97) next = static_cast<unsigned char>(next + 0x20);
      out += static_cast<char>(c);
      out += static_cast<char>(next);
      ++i;
      in_word = true;
      continue;
    }
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
    out += static_cast<char>(in_word && c >= 'A' && c <= 'Z' ? c + 32 : c);
    // Anything but a letter ends the word, so "MARY-ANN" becomes "Mary-Ann".
    in_word = letter;
  }
  return out;
}

std::string couple(const std::vector<std::string>& banner) {
  std::string names;
  // The first two banner lines are passed over; the rest are names, so "MARY" and "JOHN" give
  // "Mary and John", and a shorter banner gives an empty string.
  for (std::size_t i = 2; i < banner.size(); ++i) {
    names += (names.empty() ? "" : " and ") + name_case(base::title_words(banner[i]).words);
  }
  return names;
}

std::optional<DateWords> date_words(std::string_view date) {
  static constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
  auto digits = [&](std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i) {
      if (date[i] < '0' || date[i] > '9') return false;
    }
    return true;
  };
  // The length is tested first because digits() indexes the text without a check of its own.
  if (date.size() != 10 || date[2] != '-' || date[5] != '-' || !digits(0, 2) || !digits(3, 2) || !digits(6, 4)) {
    return std::nullopt;
  }
  const int month = (date[0] - '0') * 10 + (date[1] - '0');
  const int day = (date[3] - '0') * 10 + (date[4] - '0');
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  const std::string year(date.substr(6, 4));
  // "03-07-1950" gives "1950-03-07" and "7 March 1950"; going through the number drops the day's
  // leading zero.
  return DateWords{year + "-" + std::string(date.substr(0, 2)) + "-" + std::string(date.substr(3, 2)),
                   std::to_string(day) + " " + kMonths[month - 1] + " " + year};
}

// Gives the chapter code only at the last section marked as part of that chapter, so a chapter
// spread over several sections is named once. The index must lie within sections.
std::string explained_chapter(const std::vector<Section>& sections, std::size_t index) {
  const Section& each = sections[index];
  if (!each.chapter || each.chapter_code.empty()) return {};
  for (std::size_t later = index + 1; later < sections.size(); ++later) {
    if (sections[later].chapter && sections[later].chapter_code == each.chapter_code) return {};
  }
  return each.chapter_code;
}

std::string chapter_name(const std::vector<Section>& sections, std::string_view code) {
  for (const Section& each : sections) {
    // Sections opened without a heading are skipped, so a later one with the same code can still
    // supply the name.
    if (each.chapter_code == code && !each.heading.empty()) return each.heading;
  }
  return "chapter " + std::string(code);
}

}  // namespace affinity::reading
