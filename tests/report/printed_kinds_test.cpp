// What each printed line of the sample report is, as a printer that renders
// the pages its own way (a PDF, a web page) is told it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "affinity/affinity.h"
#include "support/program.h"

namespace affinity {

namespace {

struct Taken {
  LineKind kind;
  std::string text;
  int column;
  bool highlighted;
  int section_level;
  int page;         // counted by the form feeds
  int page_number;  // as the report handed it
};

// Every printed line with what it is and the page it is on, and the bytes a
// raw printer with CR LF line ends would have printed.
class RecordingPrinter : public Printer {
 public:
  std::vector<Taken> lines;
  std::string bytes;

  void send_raw(std::string_view raw) override { bytes.append(raw); }
  void print_line(std::string_view text, int) override {
    ADD_FAILURE() << "printed without its kind: \"" << text << "\"";
  }
  void form_feed() override {
    bytes += '\f';
    ++page_;
  }
  void print(const PrintedLine& line) override {
    lines.push_back({line.kind, std::string(line.text), line.column, line.highlighted, line.section_level, page_,
                     line.page_number});
    bytes += std::string(static_cast<std::size_t>(line.column - 1), ' ') + std::string(line.text) + "\r\n";
  }

 private:
  int page_ = 1;
};

// Gives failure messages a readable kind. There is no default case, so a compiler can warn when a
// kind is added to the enum and not named here; a value outside the enum gives a question mark.
const char* kind_name(LineKind kind) {
  switch (kind) {
    case LineKind::kBanner: return "banner";
    case LineKind::kChapterHeading: return "chapter heading";
    case LineKind::kPersonHeading: return "person heading";
    case LineKind::kPairHeading: return "pair heading";
    case LineKind::kPersonalData: return "personal data";
    case LineKind::kPassage: return "passage";
    case LineKind::kBlank: return "blank";
    case LineKind::kFooter: return "footer";
    case LineKind::kSeparator: return "separator";
  }
  return "?";
}

// The sample report printed, with the printer codes of the golden printout.
RecordingPrinter print_sample() {
  RecordDocument document = RecordDocument::read_file(testing_support::sample_record());
  HandOffRecord& record = document.record();
  record.output_device = "P";
  record.caller_state = "S";
  record.printer_start_codes = "\x1b@\x1bl\x05";
  record.printer_end_codes = "\f\x1b@";
  ReportOptions options;
  options.textbase_dir = testing_support::sample_textbase();
  // A fixed date keeps the printout the same on whatever day the test runs, as the golden
  // comparison needs.
  options.today = "06-15-2026";
  KeyScriptConsole no_keys("");
  options.console = &no_keys;
  RecordingPrinter printer;
  // The options hold the addresses of no_keys and printer, so both must live until run_report
  // returns; the recording is then returned by value.
  options.printer = &printer;
  run_report(document, options);
  return printer;
}

// A line of the banner's frame, `inner` centred in 60 columns.
std::string framed(const std::string& inner) {
  // The spare space is halved rounding down, so an odd column goes to the right: the 15 characters
  // of "A F F I N I T Y" get (60 - 15) / 2 = 22 spaces before and 23 after. The inner text must
  // not exceed 60 characters, as the subtraction is unsigned. With three characters at each side a
  // row is 66 wide, like the rows of stars.
  const std::size_t left = (60 - inner.size()) / 2;
  return "* |" + std::string(left, ' ') + inner + std::string(60 - inner.size() - left, ' ') + "| *";
}

TEST(PrintedKinds, EachLineOfTheSampleComesWithWhatItIs) {
  const RecordingPrinter printer = print_sample();
  EXPECT_EQ(testing_support::read_file(std::string(AFFINITY_SOURCE_DIR) + "/tests/cli/golden/sample_printed.prn"),
            printer.bytes)
      << "the lines handed over are the golden printout's";

  // Every line that is neither a passage line nor blank, in order.
  struct Want {
    int page;
    LineKind kind;
    std::string text;
    bool highlighted = false;
    int section_level = 0;
  };
  using enum LineKind;
  const std::string stars(66, '*');
  const std::string rule = "* +" + std::string(60, '-') + "+ *";
  const std::string pair = "MARGARET AND BEN:";
  const std::vector<Want> kWanted = {
      {1, kBanner, stars},
      {1, kBanner, rule},
      {1, kBanner, framed("A F F I N I T Y"), true},
      {1, kBanner, framed("")},
      {1, kBanner, framed("The Compatibility Study")},
      {1, kBanner, framed("")},
      {1, kBanner, framed("")},
      {1, kBanner, framed("MARGARET ANNE PEARCE")},
      {1, kBanner, framed("")},
      {1, kBanner, framed("BENJAMIN BRANDT")},
      {1, kBanner, framed("")},
      {1, kBanner, framed("")},
      {1, kBanner, framed("")},
      {1, kBanner, rule},
      {1, kBanner, stars},
      {1, kChapterHeading, "INTRODUCTION", true},
      {1, kFooter, "- 1 -"},
      {2, kChapterHeading, "EMOTIONAL HARMONY", true, 4},
      {2, kPersonHeading, "MARGARET:", true},
      {2, kPersonHeading, "BEN:", true},
      {2, kPairHeading, pair, true},
      {2, kChapterHeading, "WAYS OF THINKING", true, 1},
      {2, kPersonHeading, "MARGARET:", true},
      {2, kPersonHeading, "BEN:", true},
      {2, kPairHeading, pair, true},
      {2, kSeparator, "**********"},
      {2, kFooter, "- 2 -"},
      {3, kChapterHeading, "DAILY LIFE TOGETHER", true, 4},
      {3, kPersonHeading, "MARGARET:", true},
      {3, kPersonHeading, "BEN:", true},
      {3, kPairHeading, pair, true},
      {3, kChapterHeading, "WORK AND AMBITION", true, 1},
      {3, kPersonHeading, "MARGARET:", true},
      {3, kPersonHeading, "BEN:", true},
      {3, kPairHeading, pair, true},
      {3, kSeparator, "**********"},
      {3, kFooter, "- 3 -"},
      {4, kChapterHeading, "TALKING AND LISTENING", true, 4},
      {4, kPersonHeading, "MARGARET:", true},
      {4, kPersonHeading, "BEN:", true},
      {4, kPairHeading, pair, true},
      {4, kChapterHeading, "OLD LESSONS, NEW CHANCES", true, 1},
      {4, kPairHeading, pair, true},
      {4, kSeparator, "**********"},
      {4, kFooter, "- 4 -"},
      {5, kChapterHeading, "SHARED PURPOSE", true, 3},
      {5, kPairHeading, pair, true},
      {5, kSeparator, "**********"},
      {5, kSeparator, "**********"},
      {5, kPersonalData, "P E R S O N A L   D A T A", true},
      {5, kPersonalData, "BIRTH DATE:   01-19-1973"},
      {5, kPersonalData, "BIRTH NAME:   MARGARET ANNE LINDQVIST"},
      {5, kPersonalData, "CURRENT NAME: MARGARET ANNE PEARCE"},
      {5, kPersonalData, "BIRTH DATE:   03-10-1968"},
      {5, kPersonalData, "BIRTH NAME:   BENJAMIN JAMES BRANDT"},
      {5, kPersonalData, "CURRENT NAME: BENJAMIN BRANDT"},
      {5, kFooter, "- 5 -"},
  };
  std::vector<const Taken*> landmarks;
  for (const Taken& line : printer.lines) {
    if (line.kind != kPassage && line.kind != kBlank) landmarks.push_back(&line);
  }
  ASSERT_EQ(kWanted.size(), landmarks.size());
  for (std::size_t i = 0; i < kWanted.size(); ++i) {
    const Want& want = kWanted[i];
    const Taken& got = *landmarks[i];
    const std::string row = "line " + std::to_string(i + 1) + ": \"" + want.text + "\"";
    EXPECT_EQ(kind_name(want.kind), std::string(kind_name(got.kind))) << row;
    EXPECT_EQ(want.page, got.page) << row;
    EXPECT_EQ(want.text, got.text) << row;
    EXPECT_EQ(want.highlighted, got.highlighted) << row;
    EXPECT_EQ(want.section_level, got.section_level) << row;
  }

  // The others: a blank line is empty and nothing else is; passage lines are
  // plain text at column 6; every page ends with its footer.
  int passage_lines = 0;
  for (std::size_t i = 0; i < printer.lines.size(); ++i) {
    const Taken& line = printer.lines[i];
    const std::string row = "printed line " + std::to_string(i + 1) + ": \"" + line.text + "\"";
    EXPECT_EQ(line.kind == kBlank, line.text.empty()) << row << " is " << kind_name(line.kind);
    if (line.kind == kBlank) {
      EXPECT_FALSE(line.highlighted) << row;
    }
    if (line.kind == kPassage) {
      ++passage_lines;
      EXPECT_EQ(6, line.column) << row;
      EXPECT_FALSE(line.highlighted) << row;
      EXPECT_EQ(0, line.section_level) << row;
    }
    const bool last_of_page = i + 1 == printer.lines.size() || printer.lines[i + 1].page != line.page;
    EXPECT_EQ(last_of_page, line.kind == kFooter) << row;
    // Each line comes with the number of its page, the footer's as well.
    EXPECT_EQ(line.page, line.page_number) << row;
  }
  EXPECT_EQ(73, passage_lines);
}

}  // namespace

}  // namespace affinity
