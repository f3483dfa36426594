#pragma once

#include <memory>
#include <string_view>

#include "affinity/brand.h"

// Where the printed pages go for the output device "P", when the calling
// program takes them itself instead of naming a file or device: as bytes
// (PrinterSink), or line by line (Printer), as a device that renders the pages
// (a PDF, a print queue) needs them.
namespace affinity {

enum class PrinterLineEnd { kCrLf, kLf };

// Takes the printed bytes in order: CP437 text, line ends, form feeds and the
// record's printer codes, exactly as a printer takes them.
class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  // Takes the next bytes. Throws RunError (or the caller's own exception) to
  // end the run when they cannot be taken.
  virtual void write(std::string_view bytes) = 0;
};

// What a printed line is. Every printer gets the same lines in the same
// order; a printer that renders the pages its own way (a PDF, a web page) may
// set each kind apart, where the byte stream only prints its text.
enum class LineKind {
  kBanner,          // a line of the title block at the start of the report
  kChapterHeading,  // a line of a chapter's heading
  kPersonHeading,   // the heading of one person's part of a chapter
  kPairHeading,     // the heading of the pair's part of a chapter
  kPersonalData,    // a line of the personal data page
  kPassage,         // a line of a passage
  kBlank,           // an empty line: spacing, a separator, the top margin
  kFooter,          // the page's footer, with its number
  kSeparator,       // a line of stars between chapters, or one of the two at the report's end
};

// One printed line and what it is.
struct PrintedLine {
  LineKind kind = LineKind::kPassage;
  std::string_view text;     // CP437, without the line end
  int column = 1;            // the print column it starts at, from 1
  bool highlighted = false;  // shown in the heading colour on the screen
  int section_level = 0;     // 1-4: the first line of a passage that opens a section of that level
  int page_number = 0;       // the printed page the line is on, the number its footer shows; 0: not known
  // The code of the chapter the line belongs to ("2P4"), its heading or not;
  // empty before the first chapter and after the last.
  std::string_view chapter = {};
};

// Takes the printed pages line by line.
class Printer {
 public:
  virtual ~Printer() = default;
  // The run opens the printer: once, when every check has passed and the
  // console is acquired, while the end signals already end the run
  // (Interrupted). A printer that empties a file or may wait (for a FIFO's
  // reader) opens here. It may throw InputError.
  virtual void begin_pages() {}
  // The practitioner's brand (ReportOptions::brand), handed over just before
  // begin_pages when the run has one. A printer that draws a document (a PDF,
  // a web page) puts it on it; one that prints the byte stream leaves it out,
  // as the raw printout never carries it.
  virtual void take_brand(const std::shared_ptr<const Brand>& /*brand*/) {}
  // The record's printer codes (start and end codes), to pass on as they are.
  virtual void send_raw(std::string_view bytes) = 0;
  // A CP437 text at print column `column` (from 1), then the line end.
  virtual void print_line(std::string_view text, int column) = 0;
  // Ends the page (byte 12 on a printer).
  virtual void form_feed() = 0;
  // A printed line with what it is. The report hands every line here; a
  // printer that only prints text need not override it.
  virtual void print(const PrintedLine& line) { print_line(line.text, line.column); }
  // The report has ended well and the console is given back: a printer that
  // writes its pages out or sends them at the end does it here, while the
  // end signals still end the run. It may throw RunError. Not called when the
  // run was cut short.
  virtual void end_pages() {}
};

}  // namespace affinity
