#pragma once

#include <string_view>

#include "affinity/record.h"

namespace affinity::report { struct RunState; }

namespace affinity::control {

// The longest printed page and top margin the report takes, in lines.
constexpr int kMaxPrintedLines = 1000;

// Refuses a record the report cannot run with, before anything is shown:
// an output_device other than "S", "P" or "F"; for the printer ("P"), the
// one device that writes the page's lines, a page_length or top_margin
// above kMaxPrintedLines. Throws InputError naming `file_label` and the
// member, such as "record.json: page_length: \"9999999999\" is more than
// 1000 lines".
void check_report_settings(const HandOffRecord& record, std::string_view file_label);

// The report from start-up to the hand-back: colours, console, profile (ages
// from `today`, MM-DD-YYYY), output device, banner, introduction, the seven
// chapters, the personal data page, and end_of_run on every way out of the
// report (normal end or abandoned). Exceptions other than an abandon (a spent
// key script, a signal, a printer failure) pass through to the caller.
void drive_report(report::RunState& run, std::string_view today);

// The end-of-run steps: printer end codes, caller_state, the divider removed,
// `returned` set, text base files closed, console restored.
void end_of_run(report::RunState& run);

}  // namespace affinity::control
