#pragma once

#include <string_view>

#include "affinity/printer.h"
#include "report/pager.h"

namespace affinity::report { struct ReportRun; }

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

class PageSink {
 public:
  virtual ~PageSink() = default;

  // The printed page's layout (the banner's frame, the chapter separators):
  // the paper and "F".
  virtual bool paper_layout() const = 0;
  // The lines reach paper, with the spacing only paper has (the heading rule,
  // the spacing before a section, the blank lines around the banner and the
  // personal data page): the paper only.
  virtual bool prints() const = 0;
  // A page prompt can page back over the shown pages: the screen only.
  virtual bool pages_back() const = 0;

  // At the start of the report, the divider drawn: the screen's text area
  // cleared; the stop message and the printer's start codes.
  virtual void open(ReportRun& run) const = 0;
  // Line accounting before every line; may end the page, and throws
  // ReportAbandoned when the user ends the report there.
  virtual void count_line(ReportRun& run) const = 0;
  // Takes a line, counted first.
  virtual void take(ReportRun& run, const SinkLine& line) const = 0;
  // Ends the current page early: on paper its padding, footer, form feed and
  // sheet prompt.
  virtual void end_page(ReportRun& run) const = 0;
  // The form feed after a page's footer: on paper only.
  virtual void form_feed(ReportRun& run) const = 0;
  // Ends the report's last page: the last footer, or the closing prompt.
  virtual void close(ReportRun& run) const = 0;
  // On every way out of the run: the printer's end codes.
  virtual void finish(ReportRun& run) const = 0;
};

// The sink of an output device: "S", "P", or "F" (also for any other text,
// which the report refuses before it starts).
const PageSink& page_sink_for(std::string_view output_device);

}  // namespace affinity::report
