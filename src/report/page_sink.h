#pragma once

#include <array>
#include <string_view>

#include "affinity/printer.h"
#include "report/pager.h"

namespace affinity::report { struct RunState; }

// Where the report's lines go, chosen once per run from the output device:
// the screen pager ("S"), the paper ("P"), or the "F" device, which counts
// the lines as the screen does and shows only its prompts. Every line of the
// report is counted, then handed to the sink with what it is; each sink
// renders it its own way.
namespace affinity::report {

// One line of the report.
struct SinkLine {
  explicit SinkLine(LineKind kind_in, std::string_view text_in = {}, int column_in = 1)
      : kind(kind_in), text(text_in), column(column_in) {}

  LineKind kind;
  std::string_view text;     // CP437
  int column = 1;            // the print column; the screen shows the line from column 7,
                             // after column - 6 blanks when that is more than 0
  bool highlighted = false;  // the heading colour (the screen takes the current colour)
  int section_level = 0;     // 1-4: the first line of a passage that opens a section
  // A passage line that the screen keeps coded, to decode again when paging
  // back; empty: the screen keeps the text.
  std::string_view coded;
  LineEntry::Kind coded_kind = LineEntry::Kind::kCodedLine;
};

// The banner's frame, each piece a short text: drawn in characters on the
// printed page, all blanks on the screen.
struct BannerFrame {
  std::string_view corner_fill, top_left, top_right, left_side, right_side, rule;
};

// How the banner ends: the foot of its frame and the blank lines below it on
// the printed page, or a page prompt on the screen (END there ends the
// report).
enum class BannerEnd { kFrameFoot, kPagePrompt };

// What the layout does differently on each output device, one row for each.
// The banner, the separators, the passages' spacing, the personal data page
// and the prompts read their values here; none of them asks which device it
// is on.
struct DeviceRow {
  // The banner: its frame, the print column of its lines, the space above it
  // (the record's top margin, or one blank line), the blank lines it adds
  // after its 4th, 7th and 12th lines, and how it ends.
  BannerFrame banner_frame;
  int banner_margin = 0;
  bool banner_under_top_margin = false;
  std::array<int, 3> banner_gaps{};
  BannerEnd banner_end = BannerEnd::kFrameFoot;
  // Blank lines between the banner and the introduction.
  int lines_before_introduction = 0;
  // The chapter separators and the closing separator: the printed page's.
  bool separators = false;
  // A blank line under each line of a chapter heading but its last (the
  // heading rule).
  bool heading_rule = false;
  // The spacing before a passage that opens a section; the screen starts a
  // new page for one anyway.
  bool spacing_before_sections = false;
  // Blank lines before the personal data page's title.
  int lines_before_personal_data = 0;
  // The stop message shown on row 24 when the report starts, and its column.
  std::string_view stop_message;
  int stop_message_column = 0;
  // A page prompt can page back over the shown pages (PgUp), and PgDn goes
  // on; without it Enter goes on.
  bool pages_back = false;
  // The sink takes the lines themselves; "F" lays the printed page out and
  // shows none of it, so its uncounted padding is not walked line by line.
  bool takes_lines = true;
};

class PageSink {
 public:
  explicit PageSink(const DeviceRow& row) : row_(row) {}
  virtual ~PageSink() = default;

  // What the layout does on this device.
  const DeviceRow& row() const { return row_; }

  // At the start of the report, the divider drawn: the screen's text area
  // cleared; the stop message and the printer's start codes.
  virtual void open(RunState& run) const = 0;
  // Line accounting before every line; may end the page, and throws
  // ReportAbandoned when the user ends the report there.
  virtual void count_line(RunState& run) const = 0;
  // Takes a line, counted first.
  virtual void take(RunState& run, const SinkLine& line) const = 0;
  // Ends the current page early: on paper its padding, footer, form feed and
  // sheet prompt.
  virtual void end_page(RunState& run) const = 0;
  // The form feed after a page's footer: on paper only.
  virtual void form_feed(RunState& run) const = 0;
  // Ends the report's last page: the last footer, or the closing prompt.
  virtual void close(RunState& run) const = 0;
  // On every way out of the run: the printer's end codes.
  virtual void finish(RunState& run) const = 0;

 private:
  DeviceRow row_;
};

// The sink of an output device: "S", "P", or "F" (also for any other text,
// which the report refuses before it starts).
const PageSink& page_sink_for(std::string_view output_device);

}  // namespace affinity::report
