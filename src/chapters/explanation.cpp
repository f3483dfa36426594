#include "chapters/explanation.h"

#include "chapters/chapters.h"
#include "report/run.h"
#include "console/console.h"
#include "report/pager.h"

namespace affinity::chapters {
namespace {

// A console that goes on to the next page at every page prompt: the chapters
// run as in a report on the "F" device, shown nowhere.
class NextPageBackend : public ConsoleBackend {
 public:
  void present(const ScreenModel&) override {}
  int wait_key(const ScreenModel&) override { return key::kPgDn; }
  std::optional<int> poll_key() override { return std::nullopt; }
  void discard_typeahead() override {}
  void bell() override {}
};

}  // namespace

Explanation explain(const HandOffRecord& record, std::string_view today, const ExplainedBase* base) {
  Explanation e;
  e.today = today;
  e.with_text_base = base != nullptr;
  e.record = record;
  e.profile = profile::compute_profile(e.record, today);

  for (const Chapter& entry : chapter_table()) {
    ChapterExplanation& chapter = e.chapters.emplace_back();
    chapter.code = entry.code;
    chapter.text_base_name = entry.heading.text_base_name;
    chapter.letters = entry.classify(e.profile, e.record, &chapter.classification);
  }

  // The keys: the chapters run as in a report, on a device that shows
  // nothing, with every lookup, exchange and rewrite noted.
  HandOffRecord run_record = e.record;
  run_record.output_device = "F";
  const textbase::Dictionary no_words;
  NextPageBackend backend;
  console::Console console(backend);
  // Without a base, a folder that is none: no lookup finds a passage.
  textbase::TextBase text_base = base ? textbase::TextBase(base->files) : textbase::TextBase(std::filesystem::path());
  report::RunState run(run_record, console, text_base, base ? base->dictionary : no_words, nullptr);
  run.profile = e.profile;
  console.console_init();
  report::start_output(run);
  run.keep_rules_on = 1;
  std::vector<report::KeyStep> steps;
  run.key_steps = &steps;
  std::size_t i = 0;
  for (const Chapter& entry : chapter_table()) {
    steps.clear();
    run_chapter(run, entry);
    e.chapters[i++].keys = steps;
  }
  text_base.close();
  return e;
}

}  // namespace affinity::chapters
