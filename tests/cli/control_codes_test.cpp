// Control codes in the record's texts (a name's form feed, Esc and a
// printer command after it), through every document the report makes: the
// raw printout prints each as "?", so that no text feeds paper or commands
// the printer; the screen, the PDF pages and the web page show each as its
// code page 437 graphic form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp437.h"
#include "support/pdf_tools.h"
#include "support/print_fixture.h"
#include "support/program.h"

namespace affinity {

namespace {

using namespace print_testing;

bool control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// The control codes of code page 437 text from `first` to `last` (1 to 32,
// where 32 stands for 127).
std::string codes(int first, int last) {
  std::string out;
  for (int code = first; code <= last; ++code) out += static_cast<char>(code == 32 ? 0x7F : code);
  return out;
}

// The record's texts with each control code made "?".
Json without_codes(Json texts) {
  if (texts.is_string()) {
    std::string text = texts.get<std::string>();
    for (char& c : text) c = control(c) ? '?' : c;
    return text;
  }
  for (Json& each : texts) each = without_codes(each);
  return texts;
}

// The texts of `texts` as the screen, the PDF and the web page show them.
std::vector<std::string> glyphs_of(const Json& texts) {
  if (texts.is_string()) return {base::cp437_glyphs_to_utf8(texts.get<std::string>())};
  std::vector<std::string> out;
  for (const Json& each : texts) {
    for (std::string& text : glyphs_of(each)) out.push_back(std::move(text));
  }
  return out;
}

// The bytes of `document` that are control codes other than the line feed.
std::string controls_in(const std::string& document) {
  std::string out;
  for (const char c : document) {
    if (control(c) && c != '\n') out += c;
  }
  return out;
}

TEST(ControlCodesInTheRecord, ThePrintoutShowsEachAsAQuestionMarkAndTheOtherDocumentsAsItsGlyph) {
  struct Case {
    const char* member;
    Json texts;  // the member's value; every one of its texts reaches the documents
  };
  const std::string printer_command = "\f\x1b" "E\x1b(s24H";
  const Case kCases[] = {
      {"person_names",
       Json::array({Json::array({"MARGARET " + printer_command + " LINDQVIST", "MARGARET " + codes(1, 16)}),
                    Json::array({"BENJAMIN " + codes(1, 32), "BEN " + codes(17, 32)})})},
      {"report_names", Json::array({"MARGARET" + printer_command, "BEN" + codes(1, 32)})},
      {"birth_dates", Json::array({printer_command + "01-19-1973", codes(1, 32) + "03-10-1968"})},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    Json changes = kPrinted;
    changes[c.member] = c.texts;
    const std::string record = sample_record_with(dir, changes, "codes.json");
    changes[c.member] = without_codes(c.texts);
    const std::string marked = sample_record_with(dir, changes, "marked.json");

    // The raw printout is that of the same texts with "?" for each code.
    ASSERT_EQ(0, report(record, {"--printer", (dir / "codes.prn").string()}).status) << c.member;
    ASSERT_EQ(0, report(marked, {"--printer", (dir / "marked.prn").string()}).status) << c.member;
    const std::string printout = read_file(dir / "codes.prn");
    EXPECT_EQ(read_file(dir / "marked.prn"), printout) << c.member;
    EXPECT_EQ(5u, raw_pages(printout).size()) << c.member;

    // The web page, its explanation too, and the PDF pages show the glyphs.
    const auto page = report(record, {"--printer", (dir / "codes.html").string(), "--with-explanation"});
    ASSERT_EQ(0, page.status) << c.member << ": " << page.err;
    const std::string html = read_file(dir / "codes.html");
    EXPECT_EQ("", controls_in(html)) << c.member;
    const auto pdf = report(record, {"--printer", (dir / "codes.pdf").string()});
    ASSERT_EQ(0, pdf.status) << c.member << ": " << pdf.err;
    std::string pdf_text;
    for (int p = 1; p <= 5; ++p) pdf_text += testing_support::pdf_page_text(dir / "codes.pdf", p);
    // The title names the persons by their names in the text: capitals only.
    EXPECT_EQ("", controls_in(testing_support::pdf_info(dir / "codes.pdf", "Title"))) << c.member;

    // The screen, as its log shows it.
    changes[c.member] = c.texts;
    changes["output_device"] = "S";
    const std::string on_screen = sample_record_with(dir, changes, "screen.json");
    std::string keys;
    for (int i = 0; i < 60; ++i) keys += "PGDN ";  // to the closing prompt, where PgDn only rings
    keys += "END";
    const auto screen = testing_support::run_affinity_report(on_screen, keys,
                                                             {"--screen-log", (dir / "screen.log").string()});
    ASSERT_EQ(0, screen.status) << c.member << ": " << screen.err;
    const std::string log = read_file(dir / "screen.log");
    EXPECT_EQ("", controls_in(log)) << c.member;

    for (const std::string& text : glyphs_of(c.texts)) {
      EXPECT_NE(std::string::npos, html.find(text)) << c.member << ": " << text;
      EXPECT_NE(std::string::npos, pdf_text.find(text)) << c.member << ": " << text;
      EXPECT_NE(std::string::npos, log.find(text)) << c.member << ": " << text;
    }
    if (c.member == std::string("report_names")) {
      // The explanation names each person by the heading name, as the page does.
      for (const std::string& text : glyphs_of(c.texts)) {
        EXPECT_NE(std::string::npos, html.find("<p><strong>" + text + "</strong>: the letter")) << text;
      }
    }
  }
}

}  // namespace

}  // namespace affinity
