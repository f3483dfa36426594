#include <cstdio>
#include <string>

#include "chapters/chapters.h"
#include "cli/commands.h"
#include "base/cp437.h"
#include "base/errors.h"
#include "control/record_file.h"
#include "profile/profile.h"
#include "profile/profile_json.h"

namespace cli {

// `affinity profile RECORD [--today D]`: the profile of both persons and each
// chapter's letters, as JSON on standard output. The record file is only read.
int profile_command(const std::string& record_path, const std::optional<std::string>& today) {
  const std::string today_date = today_text(today);
  control::LoadedRecord loaded = control::read_record_file(record_path);
  const profile::Profile profile = profile::compute_profile(loaded.record, today_date);

  nlohmann::ordered_json out = profile::profile_json(profile, loaded.record);
  nlohmann::ordered_json letters = nlohmann::ordered_json::object();
  for (const auto& [chapter, pair] : chapters::classify_all(profile, loaded.record))
    letters[chapter] = {base::cp437_to_utf8(pair[0]), base::cp437_to_utf8(pair[1])};
  out["chapter_letters"] = std::move(letters);

  const std::string text = readable_json(out) + "\n";
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    throw base::RunError("standard output: cannot write");
  return 0;
}

}  // namespace cli
