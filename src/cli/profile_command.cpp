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
namespace {

bool all_scalars(const nlohmann::ordered_json& array) {
  for (const auto& element : array)
    if (element.is_structured()) return false;
  return true;
}

// Indented JSON with every array of plain values on one line, so that a
// person's thirteen scores or nine marks read as one row.
void write_readable(const nlohmann::ordered_json& value, int indent, std::string& out) {
  const auto scalar = [](const nlohmann::ordered_json& v) {
    return v.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  };
  const std::string pad(static_cast<std::size_t>(indent + 2), ' ');
  if (value.is_array() && !value.empty() && all_scalars(value)) {
    out += '[';
    for (std::size_t i = 0; i < value.size(); ++i) out += (i ? ", " : "") + scalar(value[i]);
    out += ']';
  } else if (value.is_structured() && !value.empty()) {
    out += value.is_object() ? "{\n" : "[\n";
    std::size_t i = 0;
    for (auto it = value.begin(); it != value.end(); ++it, ++i) {
      out += pad;
      if (value.is_object()) out += scalar(it.key()) + ": ";
      write_readable(*it, indent + 2, out);
      out += i + 1 < value.size() ? ",\n" : "\n";
    }
    out += std::string(static_cast<std::size_t>(indent), ' ') + (value.is_object() ? "}" : "]");
  } else {
    out += scalar(value);
  }
}

std::string readable_json(const nlohmann::ordered_json& value) {
  std::string out;
  write_readable(value, 0, out);
  return out;
}

}  // namespace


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
