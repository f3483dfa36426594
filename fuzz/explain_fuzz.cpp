// The explanation of any record that parses: its letters are the profile's,
// every lookup is one the chapters list, and its text keeps to 80 columns.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "affinity/errors.h"
#include "chapters/chapters.h"
#include "chapters/explain_render.h"
#include "chapters/explanation.h"
#include "chapters/reachable_keys.h"
#include "record/record_file.h"
#include "profile/profile.h"

namespace affinity {

namespace {

void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  record::LoadedRecord loaded;
  try {
    loaded = record::parse_record(text, "fuzz.json");
  } catch (const InputError&) {
    return 0;
  }
  static const std::string kTextBase = AFFINITY_BINARY_DIR "/textbase";
  const chapters::Explanation e = chapters::explain(loaded.record, "06-15-2024", kTextBase);

  HandOffRecord profiled = loaded.record;
  const profile::Profile profile = profile::compute_profile(profiled, "06-15-2024");
  const auto classified = chapters::classify_all(profile, profiled);
  static const auto kReachable = [] {
    std::set<std::pair<std::string, std::string>> keys;
    for (const chapters::BaseKeys& base : chapters::reachable_keys()) {
      for (const chapters::ReachableKey& key : base.keys) keys.insert({base.text_base_name, key.key});
    }
    return keys;
  }();
  for (std::size_t i = 0; i < classified.size(); ++i) {
    if (classified[i].second != e.chapters[i].letters) fail("letters differ from the profile's", classified[i].first);
    for (const report::KeyStep& any_step : e.chapters[i].keys) {
      const auto* lookup = std::get_if<report::KeyLookup>(&any_step);
      if (!lookup || lookup->key.size() > 6) continue;
      const report::KeyLookup& step = *lookup;
      // Main numbers outside the listed ones are looked up under their own value.
      const bool main_number_key = step.key.size() >= 4 && step.key.compare(0, 2, "32") == 0 &&
                                   std::string_view("MNP").find(step.key[2]) != std::string_view::npos &&
                                   std::string_view("ABD").find(step.key[3]) != std::string_view::npos;
      if (main_number_key) continue;
      if (!kReachable.count({step.text_base_name, step.key})) fail("a lookup no chapter lists", step.key);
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
