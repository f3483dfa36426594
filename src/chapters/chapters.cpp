#include "chapters/chapters.h"

#include <algorithm>
#include <stdexcept>

#include "chapters/report_chapters.h"
#include "report/run.h"

namespace affinity::chapters {
namespace {

Letters classify_6p1_of_record(const profile::Profile& profile, const HandOffRecord&,
                               ClassifyTrace* trace) {
  return classify_6p1(profile, trace);
}

constexpr Chapter kChapters[] = {
    {"2P2", {.text_base_name = "2P2", .heading_key = "H2P2", .section_level = 4}, chapter_2p2, classify_2p2,
     keys_2p2},
    {"2P1", {.text_base_name = "2P1", .heading_key = "H2P1", .spacing_before = 3, .section_level = 1}, chapter_2p1,
     classify_2p1, keys_2p1},
    {"2P4", {.text_base_name = "2P4A", .heading_key = "H2P4", .section_level = 4}, chapter_2p4, classify_2p4,
     keys_2p4},
    {"2P6", {.text_base_name = "2P6", .heading_key = "H2P6", .spacing_before = 3, .section_level = 1}, chapter_2p6,
     classify_2p6, keys_2p6},
    {"3P2", {.text_base_name = "3P2A", .heading_key = "H3P2", .section_level = 4}, chapter_3p2, classify_3p2,
     keys_3p2},
    {"3P3", {.text_base_name = "3P3", .heading_key = "H3P3", .spacing_before = 3, .section_level = 1}, chapter_3p3,
     classify_3p3, keys_3p3},
    {"6P1", {.text_base_name = "6P1A", .heading_key = "H6P1", .section_level = 3}, chapter_6p1,
     classify_6p1_of_record, keys_6p1},
};
constexpr std::size_t kChapterCount = std::size(kChapters);

// The introduction's base, then each chapter's base the first time it comes.
constexpr auto kReportBases = [] {
  std::array<std::string_view, kChapterCount + 1> bases{};
  std::size_t count = 0;
  bases[count++] = kIntroductionBase;
  for (const Chapter& c : kChapters) {
    if (std::find(bases.begin(), bases.begin() + count, c.heading.text_base_name) == bases.begin() + count) {
      bases[count++] = c.heading.text_base_name;
    }
  }
  return std::pair{bases, count};
}();

}  // namespace

std::span<const Chapter> chapter_table() { return kChapters; }

const Chapter& chapter(std::string_view code) {
  for (const Chapter& c : kChapters) {
    if (c.code == code) return c;
  }
  throw std::logic_error("no chapter " + std::string(code));
}

std::span<const std::string_view> report_bases() {
  return std::span<const std::string_view>(kReportBases.first.data(), kReportBases.second);
}

void run_chapters(report::ReportRun& run) {
  for (const Chapter& c : kChapters) c.run(run);
}

std::vector<std::pair<std::string, Letters>> classify_all(const profile::Profile& profile,
                                                          const HandOffRecord& record) {
  std::vector<std::pair<std::string, Letters>> letters;
  letters.reserve(kChapterCount);
  for (const Chapter& c : kChapters) letters.emplace_back(std::string(c.code), c.classify(profile, record));
  return letters;
}

}  // namespace affinity::chapters
