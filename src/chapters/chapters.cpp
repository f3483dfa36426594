// Stand-in; the chapters replace it.
#include "chapters/chapters.h"

#include "control/run.h"

namespace chapters {

void run_chapters(control::ReportRun&) {}
std::vector<std::pair<std::string, Letters>> classify_all(const profile::Profile&, const control::HandOffRecord&) {
  return {};
}

}  // namespace chapters
