#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "report/key_step.h"
#include "affinity/record.h"
#include "console/console.h"
#include "report/page_sink.h"
#include "report/pager.h"
#include "report/paper.h"
#include "affinity/printer.h"
#include "profile/profile.h"
#include "report/passage.h"
#include "textbase/dictionary.h"
#include "textbase/text_base.h"

namespace affinity::report {

// Thrown when the user ends the report (END at a page prompt, Esc then END
// while printing); only drive_report catches it, and runs end_of_run.
struct ReportAbandoned {};

// Everything one run owns, from start-up to end_of_run.
struct RunState {
  RunState(HandOffRecord& record_in, console::Console& console_in, textbase::TextBase& text_base_in,
            const textbase::Dictionary& dictionary_in, Printer* printer_in)
      : record(record_in),
        console(console_in),
        text_base(text_base_in),
        dictionary(dictionary_in),
        printer(printer_in),
        page_sink(&page_sink_for(record_in.output_device)) {}

  HandOffRecord& record;
  console::Console& console;
  textbase::TextBase& text_base;
  // The word dictionary the passages are decoded with: the record's own, or
  // the text base's WORDS.TXT.
  const textbase::Dictionary& dictionary;
  Printer* printer;  // set when output_device is "P"
  // Where every line goes, chosen once from the output device.
  const PageSink* page_sink;

  Profile profile;
  report::PassageSettings passage;
  report::ScreenState screen;
  report::PaperState paper;
  int keep_rules_on = 0;
  // The current chapter's letters of the first and second person.
  std::array<std::string, 2> chapter_letters{"ERR", "ERR"};
  // The code of the chapter being run ("2P4"); empty outside the chapters.
  std::string_view chapter_code;
  // When set, every lookup (with what it found), every exchange of the letters
  // and every rewrite of a pair key is noted here, in order (explain,
  // --warn-missing).
  std::vector<KeyStep>* key_steps = nullptr;

  const PageSink& sink() const { return *page_sink; }
  // What the layout does on the output device.
  const DeviceRow& device() const { return page_sink->row(); }
};

}  // namespace affinity::report
