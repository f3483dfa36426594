/*
 * Runs pdfinfo, pdftotext, pdffonts, pdftoppm and mutool on a PDF and parses what they print into
 * strings, word boxes, outline entries, labels and an ink box. The readers go through run_tool,
 * which throws when a tool fails, except pdf_page_labels, where a failure means a document without
 * labels. pdf_page_text builds on pdf_words, whose boxes give it the column width. text_lines and
 * printout_pages need no PDF: they bring a raw printout into the same form as extracted text, so
 * that both can be compared. Nothing but the compiled patterns outlives a call.
 */
#include "support/pdf_tools.h"

#include <algorithm>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "base/cp437.h"
#include "support/program.h"

namespace affinity {

namespace testing_support {
namespace {

std::string run_tool(const std::string& tool, const std::vector<std::string>& args) {
  // A tool that is not installed ends here too: run_program then gives status 127, and the message
  // has nothing after "failed: ".
  const ProgramResult result = run_program(tool, args);
  if (result.status != 0) throw std::runtime_error(tool + " failed: " + result.err);
  return result.out;
}

// Unescapes the few entities pdftotext writes in its XHTML.
std::string unescape(std::string text) {
  // The ampersand comes last: "&amp;lt;" stands for the text "&lt;", and undoing "&amp;" first
  // would turn it into "<".
  const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : kEntities) {
    // The search goes on behind the character just put in, so "&amp;amp;" becomes "&amp;" and is
    // not undone a second time.
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, std::string(entity).size(), plain);
  }
  return text;
}

}  // namespace

std::string pdf_info(const std::filesystem::path& pdf, const std::string& field) {
  std::istringstream lines(run_tool("pdfinfo", {"-isodates", pdf.string()}));
  for (std::string line; std::getline(lines, line);) {
    // The colon keeps a field from matching a longer name, as "Page" would match "Pages:".
    if (line.starts_with(field + ":")) {
      // The values are padded with blanks into a column; a field with nothing after its colon
      // gives "", the same as a missing field.
      const std::size_t value = line.find_first_not_of(' ', field.size() + 1);
      return value == std::string::npos ? "" : line.substr(value);
    }
  }
  return "";
}

// pdftotext -layout guesses the blanks between texts from their distance;
// with the column width it counts them. The width is taken from the page's
// longest word (every character of a monospaced font has the same advance).
std::string pdf_page_text(const std::filesystem::path& pdf, int page) {
  const std::vector<PdfPage> pages = pdf_words(pdf);
  if (page < 1 || page > static_cast<int>(pages.size())) throw std::runtime_error("no page " + std::to_string(page));
  double column = 0;
  std::size_t longest = 0;
  for (const PdfWord& word : pages[page - 1].words) {
    std::size_t characters = 0;
    // Counts characters, not bytes: UTF-8 continuation bytes (10xxxxxx) are passed over, so a
    // two-byte "é" adds one.
    for (const char c : word.text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (characters > longest) {
      longest = characters;
      // The longest word spreads the rounding of its box over the most characters: 10 characters
      // from 72 to 132 points give a column of 6.
      column = (word.x_max - word.x_min) / static_cast<double>(characters);
    }
  }
  const std::string number = std::to_string(page);
  std::vector<std::string> args = {"-layout", "-f", number, "-l", number};
  // A page without words leaves the column at 0, and pdftotext then runs without a fixed width.
  if (column > 0) args.insert(args.end(), {"-fixed", std::to_string(column)});
  args.insert(args.end(), {pdf.string(), "-"});
  return run_tool("pdftotext", args);
}

std::vector<PdfPage> pdf_words(const std::filesystem::path& pdf) {
  const std::string xhtml = run_tool("pdftotext", {"-bbox", pdf.string(), "-"});
  static const std::regex kPage(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
  // The text group may stop at the first "<" because one within a word is written as an entity,
  // which unescape undoes afterwards.
  static const std::regex kWord(
      R"re(<word xMin="([0-9.-]+)" yMin="([0-9.-]+)" xMax="([0-9.-]+)" yMax="([0-9.-]+)">([^<]*)</word>)re");
  std::vector<PdfPage> pages;
  std::istringstream lines(xhtml);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, kPage)) {
      pages.push_back(PdfPage{std::stod(m[1]), std::stod(m[2]), {}});
    } else if (std::regex_search(line, m, kWord) && !pages.empty()) {
      // A word belongs to the page whose tag was read last, so this depends on the order of the
      // lines.
      pages.back().words.push_back(
          PdfWord{unescape(m[5]), std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
    }
  }
  return pages;
}

std::string pdf_fonts(const std::filesystem::path& pdf) { return run_tool("pdffonts", {pdf.string()}); }

InkBox pdf_ink_box(const std::filesystem::path& pdf, int page, int dpi) {
  const std::string number = std::to_string(page);
  // With -singlefile pdftoppm adds only ".pgm" to the stem: page 2 of a.pdf is drawn into
  // a-ink2.pgm beside it, so the PDF's folder must be writable.
  const auto stem = std::filesystem::path(pdf).replace_extension("").string() + "-ink" + number;
  run_tool("pdftoppm", {"-r", std::to_string(dpi), "-gray", "-singlefile", "-f", number, "-l", number,
                        pdf.string(), stem});
  const std::string image = read_file(stem + ".pgm");
  std::filesystem::remove(stem + ".pgm");
  // Binary PGM: "P5", width, height, maximum value, one whitespace, the pixels.
  std::istringstream header(image);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  header >> magic >> width >> height >> maximum;
  if (magic != "P5" || maximum != 255) throw std::runtime_error("pdftoppm gave no 8-bit grey image");
  // After the maximum is read the stream stands on the single whitespace before the pixels. For
  // "P5\n1240 1754\n255\n" that is offset 16, and the pixels start at 17.
  const auto start = static_cast<std::size_t>(header.tellg()) + 1;
  // The edges start inside out, so the first mark sets all four; a right edge still at -1
  // afterwards means that no mark was found.
  int left = width, top = height, right = -1, bottom = -1;
  for (int y = 0; y < height; ++y) {
    const char* row = image.data() + start + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width; ++x) {
      // Without the cast a white pixel would compare as -1 where char is signed, and the whole
      // sheet would count as marked.
      if (static_cast<unsigned char>(row[x]) == 255) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  InkBox box;
  if (right < 0) return box;
  // Pixel edges, in points.
  const double point = 72.0 / dpi;
  // The far edges take one pixel more because a pixel covers the space up to the next one: at 150
  // dpi, columns 150 to 299 give 72 to 144 points.
  box = InkBox{left * point, top * point, (right + 1) * point, (bottom + 1) * point, false};
  return box;
}

// mutool show FILE outline: one line an entry, "|<tab>"TITLE"<tab>#page=N&...".
std::vector<OutlineEntry> pdf_outline(const std::filesystem::path& pdf) {
  // The greedy title group runs to the last quote before the tab, so quotes inside a title stay in
  // it. Lines without a page number are passed over.
  static const std::regex kEntry(R"re("(.*)"\t#page=([0-9]+))re");
  std::vector<OutlineEntry> entries;
  std::istringstream lines(run_tool("mutool", {"show", pdf.string(), "outline"}));
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, kEntry)) entries.push_back(OutlineEntry{m[1], std::stoi(m[2])});
  }
  return entries;
}

std::string pdf_page_content(const std::filesystem::path& pdf, int page) {
  return run_tool("mutool", {"show", "-b", pdf.string(), "pages/" + std::to_string(page) + "/Contents"});
}

// The catalog's /PageLabels: "/Nums [ START << /S /D /St FIRST >> ... ]",
// each range counting on from its first page.
std::vector<std::string> pdf_page_labels(const std::filesystem::path& pdf, int pages) {
  const ProgramResult result = run_program("mutool", {"show", pdf.string(), "trailer/Root/PageLabels"});
  std::string text = result.status == 0 ? result.out : "";
  // A range may be spread over several lines, while kRange allows only blanks between its parts.
  for (char& c : text) c = c == '\n' ? ' ' : c;
  // The style may stand before or after /St, hence the two optional groups; only group 4, the
  // first number, is read later.
  static const std::regex kRange(R"re(([0-9]+) *<< *(/S */D *)?(/St *([0-9]+))? *(/S */D *)?>>)re");
  // Pages before the first range, or all without one, count from 1.
  std::vector<std::pair<int, int>> ranges = {{0, 1}};  // first page (from 0), its number
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kRange); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    // A range without /St counts from 1.
    ranges.emplace_back(std::stoi(m[1]), m[4].matched ? std::stoi(m[4]) : 1);
  }
  std::vector<std::string> labels;
  for (int page = 0; page < pages; ++page) {
    std::pair<int, int> range = ranges.front();
    // The last range that starts at or before the page wins, which relies on their ascending
    // order. One that starts at page 0 comes after the default entry and so replaces it.
    for (const auto& each : ranges) {
      if (each.first <= page) range = each;
    }
    // With a range {4, 1}, page 6 (from 0) gets the label 1 + 6 - 4 = 3.
    labels.push_back(std::to_string(range.second + page - range.first));
  }
  return labels;
}

std::string pdf_structure(const std::filesystem::path& pdf) {
  return run_tool("pdfinfo", {"-struct-text", pdf.string()});
}

std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line, '\n');) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\f')) line.pop_back();
    // The form feed that ends a page in pdftotext's output has been stripped by now, so it does
    // not count as a line of its own.
    if (!line.empty() && line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
  }
  std::size_t indent = std::string::npos;
  // Each line kept has a character that is not blank, so the search always finds one; without
  // lines the indent stays npos and is never used.
  for (const std::string& line : lines) indent = std::min(indent, line.find_first_not_of(' '));
  for (std::string& line : lines) line.erase(0, indent);
  return lines;
}

std::vector<std::vector<std::string>> printout_pages(const std::string& printout, const std::string& start_codes,
                                                     const std::string& end_codes) {
  if (!printout.starts_with(start_codes) || !printout.ends_with(end_codes))
    throw std::runtime_error("the printout does not begin and end with its codes");
  std::string text = printout.substr(start_codes.size(), printout.size() - start_codes.size() - end_codes.size());
  std::vector<std::vector<std::string>> pages;
  // Each page is erased from the text once read, so the search starts at the front every time. Two
  // form feeds in a row give a page without lines, which keeps the page numbers right.
  for (std::size_t at = text.find('\f'); at != std::string::npos; at = text.find('\f')) {
    std::string page;
    const std::string bytes = text.substr(0, at);
    for (std::size_t from = 0; from < bytes.size();) {
      std::size_t end = bytes.find("\r\n", from);
      // A last line without CR LF runs to the end of the page; stepping two past it then ends the
      // loop.
      if (end == std::string::npos) end = bytes.size();
      page += base::cp437_glyphs_to_utf8(bytes.substr(from, end - from)) + "\n";
      from = end + 2;
    }
    pages.push_back(text_lines(page));
    text.erase(0, at + 1);
  }
  if (!text.empty()) throw std::runtime_error("the printout goes on after its last form feed");
  return pages;
}

}  // namespace testing_support

}  // namespace affinity
