#pragma once

#include <string_view>

namespace control {

struct ReportRun;

// The report from start-up to the hand-back: colours, console, profile (ages
// from `today`, MM-DD-YYYY), output device, banner, introduction, the seven
// chapters, the personal data page, and end_of_run on every way out of the
// report (normal end or abandoned). Exceptions other than an abandon (a spent
// key script, a signal, a printer failure) pass through to the caller.
void run_report(ReportRun& run, std::string_view today);

// The end-of-run steps: printer end codes, caller_state, the divider removed,
// `returned` set, text base files closed, console restored.
void end_of_run(ReportRun& run);

}  // namespace control
