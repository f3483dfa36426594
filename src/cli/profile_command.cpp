#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "affinity/errors.h"
#include "affinity/profile.h"
#include "affinity/record.h"
#include "cli/commands.h"

namespace affinity::cli {

// `affinity profile RECORD [--today D]`: the profile of both persons and each
// chapter's letters, as JSON on standard output. The record file is only read.
int profile_command(const std::string& record_path, const std::optional<std::string>& today) {
  const std::string today_date = affinity::date_text(today, "--today");
  const affinity::RecordDocument document = affinity::RecordDocument::read_file(record_path);
  const auto out = nlohmann::ordered_json::parse(affinity::profile_json(document.record(), today_date));
  const std::string text = readable_json(out) + "\n";
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    throw affinity::RunError("standard output: cannot write");
  return 0;
}

}  // namespace affinity::cli
