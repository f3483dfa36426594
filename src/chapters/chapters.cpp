#include "chapters/chapters.h"

#include "chapters/report_chapters.h"
#include "control/run.h"

namespace chapters {

void run_chapters(control::ReportRun& run) {
  chapter_2p2(run);
  chapter_2p1(run);
  chapter_2p4(run);
  chapter_2p6(run);
  chapter_3p2(run);
  chapter_3p3(run);
  chapter_6p1(run);
}

std::vector<std::pair<std::string, Letters>> classify_all(const profile::Profile& profile,
                                                          const control::HandOffRecord& record) {
  return {
      {"2P2", classify_2p2(profile, record)}, {"2P1", classify_2p1(profile, record)},
      {"2P4", classify_2p4(profile, record)}, {"2P6", classify_2p6(profile, record)},
      {"3P2", classify_3p2(profile, record)}, {"3P3", classify_3p3(profile, record)},
      {"6P1", classify_6p1(profile)},
  };
}

}  // namespace chapters
