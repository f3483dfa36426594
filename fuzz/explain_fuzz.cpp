// The explanation of any record that parses: its letters are the profile's,
// every lookup is one the chapters list, and its text keeps to 80 columns.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "affinity/errors.h"
#include "affinity/record.h"
#include "affinity/run_inputs.h"
#include "api/run_inputs_state.h"
#include "chapters/chapters.h"
#include "chapters/explain_render.h"
#include "chapters/explanation.h"
#include "chapters/reachable_keys.h"
#include "profile/profile.h"

namespace affinity {

namespace {

// Aborting is what makes the fuzzer report the input as a crash and keep it; the detail goes to
// stderr first.
void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The text base and dictionary as a run's inputs take them: a record whose
  // own dictionary the base cannot be decoded with is refused, as a report
  // refuses it.
  std::optional<RecordDocument> document;
  std::optional<RunInputs> inputs;
  try {
    document.emplace(RecordDocument::parse(text, "fuzz.json"));
    RunInputs::Given given;
    given.today = "06-15-2024";
    given.textbase_dir = AFFINITY_BINARY_DIR "/textbase";
    inputs.emplace(*document, RunInputs::Use::kExplanation, std::move(given));
  } catch (const InputError&) {
    return 0;
  }
  const HandOffRecord& record = document->record();
  const chapters::ExplainedBase sample{*inputs->state().base_files, *inputs->state().dictionary};
  const chapters::Explanation e = chapters::explain(record, "06-15-2024", &sample);

  HandOffRecord profiled = record;
  const Profile profile = profile::compute_profile(profiled, "06-15-2024");
  const auto classified = chapters::classify_all(profile, profiled);
  static const std::vector<chapters::BaseKeys> kBases = chapters::reachable_keys();
  static const auto kReachable = [] {
    std::set<std::pair<std::string, std::string>> keys;
    for (const chapters::BaseKeys& base : kBases) {
      for (const chapters::ReachableKey& key : base.keys) keys.insert({base.text_base_name, key.key});
    }
    return keys;
  }();
  auto in_family = [](const std::string& base_name, const std::string& key) {
    for (const chapters::BaseKeys& base : kBases) {
      if (base.text_base_name == base_name && chapters::in_key_family(base, key)) return true;
    }
    return false;
  };
  for (std::size_t i = 0; i < classified.size(); ++i) {
    if (classified[i].second != e.chapters[i].letters) fail("letters differ from the profile's", classified[i].first);
    for (const report::KeyStep& step : e.chapters[i].keys) {
      const auto* lookup = std::get_if<report::KeyLookup>(&step);
      if (!lookup || lookup->key.size() > 6) continue;
      // Main numbers outside the listed ones are looked up under their own value.
      if (kReachable.count({lookup->text_base_name, lookup->key})) continue;
      if (!in_family(lookup->text_base_name, lookup->key)) fail("a lookup no chapter lists", lookup->key);
    }
  }

  std::istringstream lines(chapters::explanation_text(e));
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t columns = 0;
    for (const char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (columns > 80) fail("a line past 80 columns", line);
  }
  (void)chapters::explanation_json(e).dump();
  return 0;
}

}  // namespace affinity
