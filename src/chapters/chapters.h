#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "affinity/record.h"
#include "profile/profile.h"

namespace affinity::report { struct ReportRun; }

namespace affinity::chapters {

struct ClassifyTrace;
class KeyCollector;

using Letters = std::array<std::string, 2>;  // first person, second person

// A chapter's text base and heading passage.
struct ChapterHeading {
  std::string_view text_base_name;
  std::string_view heading_key;
  int spacing_before = 0;  // 0: left as the preceding passage left it (0)
  int section_level = 0;
};

// One chapter of the report: its code, its heading, its run, the letters it
// gives both persons (with a trace, noting how each came about), and the keys
// it can look up.
struct Chapter {
  std::string_view code;
  ChapterHeading heading;
  void (*run)(report::ReportRun& run);
  Letters (*classify_letters)(const profile::Profile& profile, const HandOffRecord& record,
                              ClassifyTrace* trace);
  // Adds every key the chapter can look up after its heading.
  void (*keys)(KeyCollector& keys);

  Letters classify(const profile::Profile& profile, const HandOffRecord& record,
                   ClassifyTrace* trace = nullptr) const {
    return classify_letters(profile, record, trace);
  }
};

// The seven chapters in the driver's order: 2P2, 2P1, 2P4, 2P6, 3P2, 3P3, 6P1.
std::span<const Chapter> chapter_table();

// The chapter of the table with `code`, such as "2P1"; the code is one of the
// table's.
const Chapter& chapter(std::string_view code);

// The text base of the introduction, before the chapters.
inline constexpr std::string_view kIntroductionBase = "6P1A";

// The text bases the report reads, each once, in the order it first reads
// them: the introduction's, then the chapters'.
std::span<const std::string_view> report_bases();

// Runs the chapters of the table in order.
void run_chapters(report::ReportRun& run);

// Each chapter's letters as classified (before any exchange by the pair-order
// rule), keyed by chapter code in the driver's order.
std::vector<std::pair<std::string, Letters>> classify_all(const profile::Profile& profile,
                                                          const HandOffRecord& record);

}  // namespace affinity::chapters
