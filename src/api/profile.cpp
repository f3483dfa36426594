#include "affinity/profile.h"

#include <chrono>
#include <ctime>
#include <string>

#include <nlohmann/json.hpp>

#include "base/cp437.h"
#include "affinity/errors.h"
#include "chapters/chapters.h"
#include "profile/profile.h"
#include "profile/profile_json.h"

namespace affinity {

std::string date_text(const std::optional<std::string>& given, std::string_view label) {
  if (given) {
    const std::string& t = *given;
    auto digits = [&](std::size_t from, std::size_t count) {
      for (std::size_t i = from; i < from + count; ++i)
        if (t[i] < '0' || t[i] > '9') return false;
      return true;
    };
    const bool shaped = t.size() == 10 && t[2] == '-' && t[5] == '-' && digits(0, 2) && digits(3, 2) &&
                        digits(6, 4);
    const int month = shaped ? std::stoi(t.substr(0, 2)) : 0;
    const int day = shaped ? std::stoi(t.substr(3, 2)) : 0;
    const int year = shaped ? std::stoi(t.substr(6, 4)) : 0;
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    if (!shaped || !date.ok())
      throw InputError(std::string(label) + ": expected a date MM-DD-YYYY, got \"" + t + "\"");
    return t;
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%m-%d-%Y", &local);
  return buffer;
}

std::string profile_json(HandOffRecord record, std::string_view today) {
  const std::string date = date_text(std::string(today));
  const profile::Profile profile = profile::compute_profile(record, date);
  nlohmann::ordered_json out = profile::profile_json(profile, record);
  nlohmann::ordered_json letters = nlohmann::ordered_json::object();
  for (const auto& [chapter, pair] : chapters::classify_all(profile, record))
    letters[chapter] = {base::cp437_to_utf8(pair[0]), base::cp437_to_utf8(pair[1])};
  out["chapter_letters"] = std::move(letters);
  return out.dump();
}

}  // namespace affinity
