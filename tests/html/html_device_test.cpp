/*
 * Feeds printed report lines, as a printer would get them, to an HtmlDevice and checks the HTML
 * that finish() returns. The lines are CP437 text tagged with a kind, and form_feed() marks the
 * end of a printed page. The body tests share one helper that plays a list of lines and keeps the
 * page from its main element on, while the test of the head drives the device itself because it
 * needs the whole page. Settings are complete before the device is built from them, and the page
 * is taken only after the last line has gone in.
 */
#include "html/html_device.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace affinity {

namespace html {
namespace {

// One row of the tables below, filled by position, so the order of the fields matters. A plain row
// gives kind and text only, as in {kP, "one"}; a later field can be set only by writing out those
// before it, as in {kP, "two", false, 2}.
struct Line {
  LineKind kind;
  std::string text;  // CP437
  bool highlighted = false;
  // Not 0 marks a section passage: with 2 here, "two" opens its own paragraph although no blank
  // line parts it from "one".
  int section_level = 0;
  std::string chapter = {};  // the chapter's code; empty: none
};

constexpr LineKind kP = LineKind::kPassage;
constexpr LineKind kB = LineKind::kBlank;
constexpr LineKind kFoot = LineKind::kFooter;
constexpr LineKind kCh = LineKind::kChapterHeading;
const Line kFormFeed = {LineKind::kBanner, "\f"};  // stands for form_feed() in the tables below

// The settings come by value, so the title set here replaces the caller's without touching the
// caller's copy. Cutting the result at the main element keeps a match in the head from passing for
// one in the body; a page without that element comes back whole, so that a failure message still
// shows it.
std::string page_of(const std::vector<Line>& lines, HtmlSettings settings = {}) {
  settings.title = "Affinity: Margaret and Ben";
  HtmlDevice device(settings);
  for (const Line& line : lines) {
    // Only the text is compared, so the banner kind that kFormFeed carries plays no part and never
    // reaches the device.
    if (line.text == "\f") {
      device.form_feed();
      continue;
    }
    device.print(PrintedLine{line.kind, line.text, 6, line.highlighted, line.section_level, 0, line.chapter});
  }
  const std::string page = device.finish();
  const std::size_t main = page.find("<main>");
  return main == std::string::npos ? page : page.substr(main);
}

// What the page makes of the printed lines, by their kinds.
TEST(HtmlDevice, EachKindOfLineIsDrawnAsWhatItIs) {
  struct Case {
    const char* name;
    std::vector<Line> lines;
    // Each part is looked for after the end of the one before it, so the parts may have other
    // markup between them but may neither swap nor overlap.
    std::vector<std::string> holds;  // in this order
  };
  // Bytes above 7F are CP437 going in and UTF-8 coming out: C9 becomes E2 95 94, the top left
  // corner of a double frame. The glyph range case uses both ends, B0 and DF. Literals such as
  // "\xBA" "ab\xBA" are split because a hex escape takes every hex digit that follows, and a and b
  // are hex digits.
  const Case kCases[] = {
      {"passage lines join into paragraphs that a blank line or a heading ends",
       {{kP, "one two"}, {kP, "three"}, {kB, ""}, {kP, "four"}, {LineKind::kPersonHeading, "BEN:"}, {kP, "five"}},
       {"<p>one two\nthree</p>\n<p>four</p>\n<h3>BEN:</h3>\n<p>five</p>"}},
      {"a heading of two lines with the blank line between them is one heading",
       {{kCh, "OLD LESSONS,"}, {kB, ""}, {kCh, "NEW CHANCES"}, {kB, ""}, {kP, "text"}},
       {"<section id=\"s1\">\n<h2>OLD LESSONS, NEW CHANCES</h2>\n<p>text</p>"}},
      {"highlighted text is strong, and the text is escaped",
       {{kP, "plain <&> \"q\""}, {kP, "loud", true}},
       {"<p>plain &lt;&amp;&gt; \"q\"\n<strong>loud</strong></p>"}},
      {"box-drawing and columns stay preformatted, apart from the paragraph",
       {{kP, "before"}, {kP, "\xC9\xCD\xCD\xBB"}, {kP, "\xBA" "ab\xBA"}, {kP, "name   date"}, {kP, "after"}},
       {"<p>before</p>\n<pre tabindex=\"0\">\xE2\x95\x94\xE2\x95\x90\xE2\x95\x90\xE2\x95\x97\n"
        "\xE2\x95\x91" "ab\xE2\x95\x91\nname   date</pre>\n<p>after</p>"}},
      {"a line with one frame glyph at either end of the range stays preformatted",
       {{kP, "before"}, {kP, "top \xDF half"}, {kP, "light \xB0 shade"}, {kP, "after"}},
       {"<p>before</p>\n<pre tabindex=\"0\">top \xE2\x96\x80 half\nlight \xE2\x96\x91 shade</pre>\n<p>after</p>"}},
      {"a section passage starts a paragraph of its own",
       {{kP, "one"}, {kP, "two", false, 2}},
       {"<p>one</p>\n<p>two</p>"}},
      {"the personal data page is a list of terms per person, its spaced title stored as its words",
       {{LineKind::kPersonalData, "P E R S O N A L   D A T A"}, {kB, ""},
        {LineKind::kPersonalData, "BIRTH DATE:   01-19-1973"}, {LineKind::kPersonalData, "CURRENT NAME: "}, {kB, ""},
        {LineKind::kPersonalData, "BIRTH DATE:   03-10-1968"}},
       {"<h2 class=\"spaced\">PERSONAL DATA</h2>\n<dl>\n<dt>BIRTH DATE:</dt><dd>01-19-1973</dd>\n"
        "<dt>CURRENT NAME:</dt><dd></dd>\n</dl>\n<dl>\n<dt>BIRTH DATE:</dt><dd>03-10-1968</dd>\n</dl>"}},
      {"the footer is left out, and a passage over a page stays one paragraph",
       {{kCh, "WORK"}, {kP, "one"}, {kB, ""}, {kB, ""}, {kB, ""}, {kB, ""}, {kB, ""}, {kFoot, "- 1 -"}, kFormFeed,
        {kB, ""}, {kB, ""}, {kB, ""}, {kB, ""}, {kP, "two"}},
       {"<p>one\ntwo</p>"}},
      {"a blank line of the report's own before the page's end still ends the paragraph",
       {{kCh, "WORK"}, {kP, "one"}, {kB, ""}, {kB, ""}, {kB, ""}, {kB, ""}, {kB, ""}, {kB, ""}, {kFoot, "- 1 -"},
        kFormFeed, {kB, ""}, {kB, ""}, {kB, ""}, {kB, ""}, {kP, "two"}},
       {"<p>one</p>\n<p>two</p>"}},
      {"a chapter that starts a printed page starts a sheet in print; one that follows on the page does not",
       {{kCh, "FIRST"}, {kP, "a"}, {kFoot, "- 1 -"}, kFormFeed, {kCh, "SECOND"}, {kP, "b"}, {kCh, "THIRD"}},
       {"<section id=\"s1\">\n<h2>FIRST", "<section id=\"s2\" class=\"new-sheet\">\n<h2>SECOND",
        "<section id=\"s3\">\n<h2>THIRD"}},
      {"stars at the top of a page do not keep the chapter after them from starting it",
       {{kCh, "FIRST"}, {kP, "a"}, {kFoot, "- 1 -"}, kFormFeed, {LineKind::kSeparator, "**********"},
        {kCh, "SECOND"}, {kP, "b"}},
       {"<section id=\"s2\" class=\"new-sheet\">\n<h2>SECOND</h2>\n<p>b</p>"}},
  };
  HtmlSettings settings;
  settings.page_length = 66;
  // Matches the four blank lines after the form feed in the two page-over cases. These differ by
  // one blank line before the footer: with five, "one" and "two" stay one paragraph, with six they
  // become two, so the blanks that belong to the page break must be told from the report's own.
  settings.top_margin = 4;
  for (const Case& c : kCases) {
    const std::string page = page_of(c.lines, settings);
    std::size_t from = 0;
    for (const std::string& part : c.holds) {
      const std::size_t at = page.find(part, from);
      // Stops the whole test at the first missing part, since the next search would otherwise
      // start from a position built on npos.
      ASSERT_NE(std::string::npos, at) << c.name << ": no\n" << part << "\nin\n" << page;
      from = at + part.size();
    }
    // Holds for every case, with or without a footer among its lines: the printed page number must
    // not reach the page.
    EXPECT_EQ(std::string::npos, page.find("- 1 -")) << c.name;
  }
}

TEST(HtmlDevice, TheHeadHoldsTheTitleLanguageBannerAndContents) {
  HtmlSettings settings;
  settings.title = "Affinity: Margaret & Ben";
  settings.lang = "de";
  settings.date = "06-15-2026";
  settings.description = "Compatibility report for Margaret & Ben";
  settings.paper_width_mm = 210;
  settings.paper_height_mm = 297;
  HtmlDevice device(settings);
  // The banner is sent as printed, frame and spaced letters included. The header expected below
  // has lost the frame, closed up the product name and put the two persons in mixed case, with a
  // capital kept after an apostrophe or a hyphen. The bytes 9A and 8E are capital U and A with
  // umlaut in CP437; the first stays a capital at the start of a word, the second becomes small
  // inside one.
  for (const char* text : {"******", "* +----+ *", "* |  A F F I N I T Y  | *", "* |  The Study  | *",
                           "* |  MARGARET ANNE O'NEILL  | *", "* |  BEN \x9A" "BER-M\x8E" "CHTIG  | *", "* +----+ *"}) {
    device.print(PrintedLine{LineKind::kBanner, text, 6});
  }
  device.print(PrintedLine{LineKind::kChapterHeading, "INTRODUCTION", 6});
  device.print(PrintedLine{LineKind::kPassage, "Text.", 6});
  device.print(PrintedLine{LineKind::kFooter, "- 1 -", 36});
  device.form_feed();
  // Read after one form feed and before finish(), so it counts the printed page just ended.
  EXPECT_EQ(1, device.page_count());
  const std::string page = device.finish();
  // These parts are each searched from the start of the page, so their order here does not matter.
  // The date setting is month first, while the page gives it year first for machines and spelled
  // out for readers.
  for (const std::string part : {"<html lang=\"de\">", "<meta charset=\"utf-8\">",
                                 "<title>Affinity: Margaret &amp; Ben</title>", "@page { size: 210.0mm 297.0mm;",
                                 "<meta name=\"description\" content=\"Compatibility report for Margaret &amp; Ben\">",
                                 "<header>\n<p class=\"product\">AFFINITY</p>\n<p class=\"subtitle\">The Study</p>\n"
                                 "<h1>Margaret Anne O'Neill and Ben \xC3\x9C" "ber-M\xC3\xA4" "chtig</h1>\n"
                                 "<p class=\"date\"><time datetime=\"2026-06-15\">15 June 2026</time></p>",
                                 "<li><a href=\"#s1\">INTRODUCTION</a></li>",
                                 "<p class=\"to-contents\"><a href=\"#contents\">Back to contents</a></p>\n</section>",
                                 "content: counter(page); font: 9pt Charter,"}) {
    EXPECT_NE(std::string::npos, page.find(part)) << part << "\n" << page;
  }
  EXPECT_EQ(std::string::npos, page.find("src=")) << "nothing fetched";
  // The one link is the page's own empty icon, so that the browser asks for none.
  EXPECT_EQ(page.find("<link"), page.find("<link rel=\"icon\" href=\"data:,\">\n")) << "nothing fetched";
  // The first and the last link element are at the same place, so there is no second one.
  EXPECT_EQ(page.rfind("<link"), page.find("<link")) << "nothing fetched";
}

// The explanation goes to the section that holds a chapter's person or pair
// headings, by the chapter's code: the introduction before them has none.
TEST(HtmlDevice, EachChapterCarriesItsOwnExplanation) {
  HtmlSettings settings;
  auto explanation = std::make_shared<chapters::Explanation>();
  // The same name as in the "MARGARET:" heading and the summaries expected below.
  explanation->profile.persons[0].heading_name = "MARGARET";
  for (const char* code : {"2P2", "2P1"}) {
    chapters::ChapterExplanation chapter;
    chapter.code = code;
    chapters::PersonTrace& person = chapter.classification.persons[0];
    // The third character of the code picks the letter: "2P2" gets T and "2P1" gets Q. With
    // different letters and conditions, an explanation put under the wrong chapter shows up in the
    // searches below.
    person.letter = code[2] == '2' ? "T" : "Q";
    chapters::RuleTableTrace table;
    if (code[2] == '2') {
      // Only 2P2 gets steps; 2P1 is left without, to see a summary with no reasons. The figure
      // after each mark tells whether it held: A and C have 1 and a counterpart in the expected
      // wording, B has 0 and none.
      table.steps = {"birth name: mark A 1: letter count of 9 above 4, karmic mark 16",
                     "current name: mark B 0: none of its signs", "current name: mark C 1: repeat mark of 3 above 0"};
    }
    table.values = {{"main level", "B"}};
    // Two rules match, and the later one, rule 9, carries the table's letter. It is expected as
    // the deciding rule, and rule 3 as one that held but was overridden.
    table.matched = {{3, "U", "main level A", ""}, {9, person.letter, std::string("condition of ") + code, ""}};
    table.letter = person.letter;
    person.tables = {table};
    chapter.keys = {report::KeyLookup{"22T", "2P2"}};
    explanation->chapters.push_back(chapter);
  }
  settings.explanation = std::move(explanation);
  // The introduction's lines carry no chapter code. The other two chapters have it on every line,
  // one with a pair heading and one with a person heading, so both sorts of heading are tried.
  const std::string page = page_of({{kCh, "INTRODUCTION"},
                                    {kP, "hello"},
                                    {kCh, "EMOTIONAL HARMONY", false, 0, "2P2"},
                                    {LineKind::kPairHeading, "MARGARET AND BEN:", false, 0, "2P2"},
                                    {kP, "a", false, 0, "2P2"},
                                    {kCh, "WAYS OF THINKING", false, 0, "2P1"},
                                    {LineKind::kPersonHeading, "MARGARET:", false, 0, "2P1"},
                                    {kP, "b", false, 0, "2P1"}},
                                   settings);
  const std::size_t intro = page.find("INTRODUCTION");
  const std::size_t first = page.find("EMOTIONAL HARMONY");
  const std::size_t second = page.find("WAYS OF THINKING");
  const std::size_t why_first = page.find("The deciding rule: rule 9 gives \"T\": condition of 2P2");
  const std::size_t why_second = page.find("The deciding rule: rule 9 gives \"Q\": condition of 2P1");
  // Both must be found before positions are compared: npos is the largest value, so a missing
  // second explanation would pass as coming after its chapter.
  ASSERT_NE(std::string::npos, why_first) << page;
  ASSERT_NE(std::string::npos, why_second) << page;
  // The chain puts each explanation after its own chapter's heading, and the first one before the
  // next chapter starts.
  EXPECT_LT(intro, first);
  EXPECT_LT(first, why_first);
  EXPECT_LT(why_first, second);
  EXPECT_LT(second, why_second);
  EXPECT_NE(std::string::npos, page.find("<li>rule 3 gives \"U\": main level A</li>")) << "the rule overridden";
  // The deciding rule has a sentence of its own, so it must not appear again as an item in the
  // list of rules that held.
  EXPECT_EQ(std::string::npos, page.find("<li>rule 9 gives \"T\"")) << "the deciding rule is not also held";
  EXPECT_NE(std::string::npos, page.find("<details class=\"why\">\n<summary>")) << "closed until opened";
  // Each summary names its chapter; the marks that held are in a reader's
  // words, and the rules and keys are the practitioner's smaller lines.
  EXPECT_LT(first, page.find("<summary>Why these letters: EMOTIONAL HARMONY</summary>\n<p><strong>MARGARET</strong>: "
                             "the letter \"T\": your birth name has the number 9 more than four times and carries "
                             "the karmic number 16; your current name repeats the number 3</p>\n"
                             "<div class=\"practitioner\">\n<ul>\n<li>birth name: mark A 1: letter count of 9 above 4"));
  // For 2P1, which has no steps, the sentence ends right after the letter, with no colon or empty
  // reason following.
  EXPECT_NE(std::string::npos, page.find("<p><strong>MARGARET</strong>: the letter \"Q\"</p>")) << "no marks held";
  EXPECT_LT(second, page.find("<summary>Why these letters: WAYS OF THINKING</summary>"));
}

}  // namespace
}  // namespace html

}  // namespace affinity
