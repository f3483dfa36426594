#include "html/html_device.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "base/cp437.h"
#include "base/spaced_title.h"
#include "chapters/explanation_notes.h"

namespace affinity::html {
namespace {

using reading::Block;
using reading::Section;
using reading::trimmed;

// The page's one style sheet. Text reflows within about 70 characters; a
// preformatted block scrolls inside itself; dark mode and reduced motion
// follow the reader's settings; a spaced title's letters are spaced here, its
// text holding the words; on a narrow screen a term of the personal data
// stands above its value; in print the contents go, each chapter that
// starts a printed page starts a sheet, a heading stays with the passage it
// heads and a passage on one sheet where it fits (three lines at least at a
// sheet's foot and head where it does not), a list of an explanation with
// its lead-in and the chapter's end, the text in a column of about 70
// characters, and the browser numbers the pages in the bottom margin. The @page rule with the sheet's size follows it.
constexpr std::string_view kStyle = R"css(
:root {
  color-scheme: light dark;
  --text: #1d1b18; --page: #fdfcf8; --muted: #57524a; --accent: #7b3a06;
  --rule: #d8d1c3; --block: #f2eee5;
}
@media (prefers-color-scheme: dark) {
  :root {
    --text: #ebe7df; --page: #171614; --muted: #b9b2a6; --accent: #f2b874;
    --rule: #3d3a34; --block: #22201d;
  }
}
@media (prefers-reduced-motion: no-preference) {
  html { scroll-behavior: smooth; }
}
*, *::before, *::after { box-sizing: border-box; }
html { -webkit-text-size-adjust: 100%; text-size-adjust: 100%; }
body {
  margin: 0; background: var(--page); color: var(--text);
  font: 1.125rem/1.6 Charter, "Bitstream Charter", Cambria, Georgia, "DejaVu Serif", serif;
  overflow-wrap: break-word;
}
header, nav, main { max-width: 36em; margin: 0 auto; padding: 0 1.25rem; }
header { padding-top: 2.5rem; padding-bottom: 1rem; text-align: center; border-bottom: 1px solid var(--rule); }
h1 { font-size: 1.6em; line-height: 1.3; margin: .25em 0 .5em; color: var(--accent); }
header p { margin: .25em 0; }
header .product { font-size: .85em; letter-spacing: .3em; color: var(--muted); }
header .subtitle { font-size: .9em; font-style: italic; color: var(--muted); }
header .date { color: var(--muted); font-size: .9em; }
.spaced { letter-spacing: .3em; }
nav { padding-top: 1rem; padding-bottom: 1rem; border-bottom: 1px solid var(--rule); }
nav h2 { font-size: 1em; margin: 0 0 .5em; color: var(--muted); }
nav ol { margin: 0; padding-left: 1.5em; }
nav li { margin: .2em 0; }
a { color: var(--accent); }
section { padding: 1rem 0; }
h2 { font-size: 1.3em; letter-spacing: .03em; line-height: 1.3; margin: 1.25em 0 .5em; color: var(--accent); }
h1, h2, nav a { white-space: pre-wrap; }
h3 { font-size: 1em; letter-spacing: .05em; margin: 1.5em 0 .25em; color: var(--muted); }
p { margin: 0 0 1em; }
pre {
  overflow-x: auto; max-width: 100%; margin: 0 0 1em; padding: .75em;
  background: var(--block); border-radius: 4px; overflow-wrap: normal;
  font: .8em/1.4 "DejaVu Sans Mono", Menlo, Consolas, monospace;
}
dl { display: grid; grid-template-columns: max-content minmax(0, 1fr); gap: .25em 1em; margin: 0 0 1.5em; }
dt { font-weight: bold; }
dd { margin: 0; min-width: 0; }
@media (max-width: 36em) {
  dl { display: block; }
  dt { margin-top: .5em; }
}
details { margin: 1em 0; padding: .5em .75em; border: 1px solid var(--rule); border-radius: 4px; font-size: .9em; }
summary { cursor: pointer; color: var(--accent); }
details ul { margin: .25em 0 .75em; padding-left: 1.25em; }
details p { margin: .5em 0 .25em; }
.why-rule { font-weight: bold; }
.why .practitioner { font-size: .85em; color: var(--muted); }
.to-contents { font-size: .9em; margin: 1em 0 0; }
a:focus-visible, pre:focus-visible, summary:focus-visible { outline: 3px solid var(--accent); outline-offset: 2px; }
@media print {
  :root { --text: #000; --page: #fff; --muted: #333; --accent: #000; --rule: #999; --block: #fff; }
  body { font-size: 11pt; }
  header, main { max-width: 36em; padding: 0; }
  header { border: 0; }
  nav, .to-contents { display: none; }
  section { padding: 0; }
  section.new-sheet { break-before: page; }
  h1, h2, h3 { break-after: avoid; break-inside: avoid; }
  p, dl { break-inside: avoid; orphans: 3; widows: 3; }
  pre { white-space: pre-wrap; overflow: visible; overflow-wrap: anywhere; padding: 0; }
  details { border: 0; padding: 0; }
  details:not([open]) { display: none; }
  details ul, details li { break-inside: avoid; }
  details p:has(+ ul) { break-after: avoid; }
  details > :last-child { break-before: avoid; }
  a { color: inherit; text-decoration: none; }
}
)css";

// The brand's part of the style sheet, only on a page that carries a brand:
// its block at the head of the page and its footer, each with a rule in the
// brand's accent (--brand, set after it). The accent marks no text, so the
// text keeps the page's own colours and contrast.
constexpr std::string_view kBrandStyle = R"css(
.brand { display: flex; align-items: center; justify-content: center; gap: .75rem; margin: 0 0 1.5rem;
  padding-top: .75rem; border-top: 4px solid var(--brand, var(--rule)); text-align: left; }
.brand img { display: block; max-width: 8rem; max-height: 4rem; width: auto; height: auto; }
.brand p { margin: 0; }
.brand .brand-name { font-weight: bold; }
.brand .brand-subtitle { font-size: .85em; color: var(--muted); }
footer { max-width: 36em; margin: 2rem auto 0; padding: 1rem 1.25rem 2.5rem; border-top: 4px solid var(--brand, var(--rule));
  color: var(--muted); text-align: center; }
footer p, footer address { margin: .25em 0; font-size: .9em; font-style: normal; }
@media (prefers-color-scheme: dark) {
  .brand img { background: #fdfcf8; border-radius: 4px; padding: .2rem; }
}
@media print {
  footer { padding: 0; break-inside: avoid; }
}
)css";

// The body's faces, which the page numbers in print take too.
constexpr std::string_view kBodyFaces = R"(Charter, "Bitstream Charter", Cambria, Georgia, "DejaVu Serif", serif)";

// Text as the page's text or a quoted attribute's value. A control
// character (U+0000 to U+001F, U+007F) is shown as the page shows a CP437
// text's: as the code page's graphic form of that code.
void append_escaped(std::string& out, std::string_view text, bool attribute = false) {
  for (const char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += attribute ? "&quot;" : "\""; break;
      default:
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) {
          base::append_utf8(out, base::cp437_glyph(static_cast<unsigned char>(ch)));
        } else {
          out += ch;
        }
    }
  }
}

std::string escaped(std::string_view text, bool attribute = false) {
  std::string out;
  append_escaped(out, text, attribute);
  return out;
}

// One decimal place with the CSS unit: 215.9 gives "215.9mm", 210 gives "210.0mm".
std::string millimetres(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1fmm", value);
  return text;
}

// Items are plain text and are escaped here. An empty list writes nothing, so callers need not
// check for one.
void append_list(std::string& out, const std::vector<std::string>& items) {
  if (items.empty()) return;
  out += "<ul>\n";
  for (const std::string& item : items) out += "<li>" + escaped(item) + "</li>\n";
  out += "</ul>\n";
}

// The practitioner's lines, in a smaller hand.
void append_notes(std::string& out, const std::vector<chapters::ExplanationNote>& notes) {
  out += "<div class=\"practitioner\">\n";
  for (const chapters::ExplanationNote& note : notes) {
    switch (note.kind) {
      case chapters::ExplanationNote::Kind::kLine: out += "<p>" + escaped(note.text) + "</p>\n"; break;
      case chapters::ExplanationNote::Kind::kRule: out += "<p class=\"why-rule\">" + escaped(note.text) + "</p>\n"; break;
      case chapters::ExplanationNote::Kind::kList: append_list(out, note.items); break;
    }
  }
  out += "</div>\n";
}

// A chapter's explanation, its summary naming the chapter (`chapter_name`,
// UTF-8); each person's letter and why, in a reader's words, and what the
// practitioner reads below it.
void append_explanation(std::string& out, const chapters::Explanation& explanation,
                        const chapters::ChapterExplanation& chapter, std::string_view chapter_name) {
  const chapters::ChapterNotes notes = chapters::explanation_notes(explanation, chapter);
  out += "<details class=\"why\">\n<summary>Why these letters: " + escaped(chapter_name) + "</summary>\n";
  for (const chapters::PersonExplanation& person : notes.persons) {
    out += "<p><strong>" + escaped(person.name) + "</strong>: the letter \"" + escaped(person.letter) + "\"" +
           (person.words.empty() ? "" : ": " + escaped(person.words)) + "</p>\n";
    append_notes(out, person.notes);
  }
  if (!notes.notes.empty()) append_notes(out, notes.notes);
  out += "</details>\n";
}

// Both forms put a newline between lines, but only "pre" keeps it as a line break; in a paragraph
// the browser treats it as a blank and reflows the text. That is also why only paragraph lines are
// trimmed.
void append_block(std::string& out, const std::vector<std::pair<std::string, bool>>& lines, std::string_view kind) {
  if (kind == "pre") {
    // Focusable, so that a keyboard can scroll it.
    out += "<pre tabindex=\"0\">";
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) out += '\n';
      if (lines[i].second) out += "<strong>";
      append_escaped(out, lines[i].first);
      if (lines[i].second) out += "</strong>";
    }
    out += "</pre>\n";
    return;
  }
  out += "<p>";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    if (lines[i].second) out += "<strong>";
    append_escaped(out, trimmed(lines[i].first));
    if (lines[i].second) out += "</strong>";
  }
  out += "</p>\n";
}

// The report's date, MM-DD-YYYY, as a <time> that names the month
// ("15 June 2026"); any other text as it is.
std::string date_element(std::string_view date) {
  const std::optional<reading::DateWords> words = reading::date_words(date);
  if (!words) return escaped(date);
  return "<time datetime=\"" + words->iso + "\">" + words->words + "</time>";
}

// One person's personal data: "LABEL: value" lines as terms and values.
void append_data(std::string& out, const std::vector<std::pair<std::string, bool>>& lines) {
  out += "<dl>\n";
  for (const auto& [text, highlighted] : lines) {
    // Splits at the first colon, which stays with the label: "TIME: 12:30" gives "TIME:" and
    // "12:30". A line without a colon becomes a label with an empty value.
    const std::size_t colon = text.find(':');
    const std::string label = trimmed(colon == std::string::npos ? std::string_view(text)
                                                                  : std::string_view(text).substr(0, colon + 1));
    const std::string value = colon == std::string::npos ? "" : trimmed(std::string_view(text).substr(colon + 1));
    out += "<dt>" + escaped(label) + "</dt><dd>" + escaped(value) + "</dd>\n";
  }
  out += "</dl>\n";
}

}  // namespace

HtmlDevice::HtmlDevice(HtmlSettings settings)
    : settings_(std::move(settings)), reader_(settings_.page_length, settings_.top_margin) {}

void HtmlDevice::send_raw(std::string_view) {}

void HtmlDevice::print_line(std::string_view text, int column) {
  print(PrintedLine{LineKind::kPassage, text, column, false, 0});
}

void HtmlDevice::form_feed() { reader_.end_page(); }

int HtmlDevice::page_count() const { return reader_.page_count(); }

void HtmlDevice::print(const PrintedLine& line) { reader_.read(line); }

namespace {

std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
    if (left > 1) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (left > 2) value |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[value >> 18 & 63];
    out += kDigits[value >> 12 & 63];
    out += left > 1 ? kDigits[value >> 6 & 63] : '=';
    out += left > 2 ? kDigits[value & 63] : '=';
  }
  return out;
}

// The brand's block at the head of the page: its logo (carried in the page,
// as a data: URI), its name and subtitle. The logo is shown beside the name,
// which says what it is, so it has no text of its own.
void append_brand_block(std::string& out, const Brand& brand) {
  out += "<div class=\"brand\">\n";
  if (brand.logo) {
    const BrandLogo& logo = *brand.logo;
    out += std::string("<img src=\"data:") + (logo.kind == BrandLogo::Kind::kPng ? "image/png" : "image/svg+xml") +
           ";base64," + base64(logo.bytes) + "\" alt=\"\" width=\"" + std::to_string(std::lround(logo.width)) +
           "\" height=\"" + std::to_string(std::lround(logo.height)) + "\">\n";
  }
  out += "<div>\n<p class=\"brand-name\">" + escaped(brand.name) + "</p>\n";
  if (!brand.subtitle.empty()) out += "<p class=\"brand-subtitle\">" + escaped(brand.subtitle) + "</p>\n";
  out += "</div>\n</div>\n";
}

// The brand's footer: its footer line and its contact lines.
void append_brand_footer(std::string& out, const Brand& brand) {
  out += "<footer>\n";
  out += "<p class=\"brand-name\">" + escaped(brand.footer.empty() ? brand.name : brand.footer) + "</p>\n";
  if (!brand.contact.empty()) {
    out += "<address>";
    for (std::size_t i = 0; i < brand.contact.size(); ++i) out += (i ? "<br>" : "") + escaped(brand.contact[i]);
    out += "</address>\n";
  }
  out += "</footer>\n";
}

}  // namespace

void HtmlDevice::take_brand(const std::shared_ptr<const Brand>& brand) { brand_ = brand; }

std::string HtmlDevice::finish() const {
  std::string out;
  out.reserve(16384);
  out += "<!DOCTYPE html>\n<html lang=\"" + escaped(settings_.lang, true) + "\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += "<meta name=\"color-scheme\" content=\"light dark\">\n";
  if (!settings_.description.empty())
    out += "<meta name=\"description\" content=\"" + escaped(settings_.description, true) + "\">\n";
  // No favicon to ask for: an empty one of the page's own.
  out += "<link rel=\"icon\" href=\"data:,\">\n";
  out += "<title>" + escaped(settings_.title) + "</title>\n<style>";
  out += kStyle;
  if (settings_.paper_width_mm > 0 && settings_.paper_height_mm > 0) {
    out += "@page { size: " + millimetres(settings_.paper_width_mm) + " " + millimetres(settings_.paper_height_mm) +
           "; margin: 20mm 18mm 25mm; @bottom-center { content: counter(page); font: 9pt " + std::string(kBodyFaces) + "; } }\n";
  }
  if (brand_) {
    out += kBrandStyle;
    if (!brand_->accent.empty()) out += ":root { --brand: " + brand_->accent + "; }\n";
  }
  out += "</style>\n</head>\n<body>\n<header>\n";
  if (brand_) append_brand_block(out, *brand_);
  // The banner: the product's name, its subtitle, then the couple's names,
  // which are the page's main heading; a banner without names leaves the
  // heading to the title.
  const std::vector<std::string>& banner = reader_.banner();
  for (std::size_t i = 0; i < banner.size() && i < 2; ++i) {
    const base::TitleWords words = base::title_words(banner[i]);
    out += std::string(i == 0 ? "<p class=\"product\">" : "<p class=\"subtitle\">") + escaped(words.words) + "</p>\n";
  }
  const std::string couple = reading::couple(banner);
  out += "<h1>" + escaped(couple.empty() ? settings_.title : couple) + "</h1>\n";
  if (!settings_.date.empty()) out += "<p class=\"date\">" + date_element(settings_.date) + "</p>\n";
  out += "</header>\n";

  const std::vector<Section>& sections = reader_.sections();
  bool any_heading = false;
  for (const Section& each : sections) any_heading = any_heading || !each.heading.empty();
  if (any_heading) {
    out += "<nav aria-labelledby=\"contents\">\n<h2 id=\"contents\">Contents</h2>\n<ol>\n";
    for (std::size_t i = 0; i < sections.size(); ++i) {
      if (sections[i].heading.empty()) continue;
      out += "<li><a href=\"#s" + std::to_string(i + 1) + "\"" + (sections[i].spaced ? " class=\"spaced\"" : "") +
             ">" + escaped(sections[i].heading) + "</a></li>\n";
    }
    out += "</ol>\n</nav>\n";
  }

  out += "<main>\n";
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const Section& each = sections[i];
    const std::string id = "s" + std::to_string(i + 1);
    out += "<section";
    if (!each.heading.empty()) out += " id=\"" + id + "\"";
    if (each.starts_page) out += " class=\"new-sheet\"";
    out += ">\n";
    if (!each.heading.empty()) {
      out += std::string(each.spaced ? "<h2 class=\"spaced\">" : "<h2>") + escaped(each.heading) + "</h2>\n";
    }
    for (const Block& block : each.blocks) {
      switch (block.kind) {
        case Block::Kind::kParagraph: append_block(out, block.lines, "p"); break;
        case Block::Kind::kPreformatted: append_block(out, block.lines, "pre"); break;
        case Block::Kind::kSubheading: out += "<h3>" + escaped(block.lines.front().first) + "</h3>\n"; break;
        case Block::Kind::kData: append_data(out, block.lines); break;
      }
    }
    // Each chapter's explanation follows the last of its sections that holds
    // its person or pair headings.
    const std::string explained = settings_.explanation ? reading::explained_chapter(sections, i) : "";
    if (const chapters::ChapterExplanation* chapter =
            explained.empty() ? nullptr : chapters::find_chapter(*settings_.explanation, explained)) {
      append_explanation(out, *settings_.explanation, *chapter, reading::chapter_name(sections, explained));
    }
    // On a long page, the way back to the contents after each chapter.
    if (any_heading && (!each.heading.empty() || !each.chapter_code.empty())) {
      out += "<p class=\"to-contents\"><a href=\"#contents\">Back to contents</a></p>\n";
    }
    out += "</section>\n";
  }
  out += "</main>\n";
  if (brand_) append_brand_footer(out, *brand_);
  out += "</body>\n</html>\n";
  return out;
}

}  // namespace affinity::html
