/*
 * Checks dates, warns of doubtful birth dates and computes the profile with its chapter letters,
 * which can then be written as JSON. A doubtful birth date only leads to a warning, while a bad
 * `today` stops compute_profile with an InputError.
 */
#include "affinity/profile.h"

#include <chrono>
#include <ctime>
#include <string>

#include <nlohmann/json.hpp>

#include "base/cp437.h"
#include "affinity/run_inputs.h"
#include "api/json_text.h"
#include "chapters/chapters.h"
#include "profile/profile.h"
#include "profile/profile_json.h"

namespace affinity {

bool is_date(std::string_view t) {
  auto digits = [&](std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i)
      if (t[i] < '0' || t[i] > '9') return false;
    return true;
  };
  // The length is tested first so that the indexing stays in range, and the digits before `number`
  // runs, so that stoi has only digits to read.
  if (t.size() != 10 || t[2] != '-' || t[5] != '-' || !digits(0, 2) || !digits(3, 2) || !digits(6, 4)) return false;
  const auto number = [&](std::size_t from, std::size_t count) { return std::stoi(std::string(t.substr(from, count))); };
  // The right form is not enough: 02-30-2024 gets this far, but ok() is false because February has
  // no 30th.
  const std::chrono::year_month_day date{std::chrono::year(number(6, 4)),
                                         std::chrono::month(static_cast<unsigned>(number(0, 2))),
                                         std::chrono::day(static_cast<unsigned>(number(3, 2)))};
  return date.ok();
}

std::string today_date() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the local struct, so calls on several threads share no result buffer.
  localtime_r(&now, &local);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%m-%d-%Y", &local);
  return buffer;
}

std::vector<std::string> birth_date_warnings(const HandOffRecord& record, std::string_view today) {
  std::vector<std::string> warnings;
  for (int p = 0; p < kPersons; ++p) {
    const std::string& birth = record.birth_dates[p];
    // Counted before the date is checked, since the warning for a malformed one quotes the age as
    // well.
    const int age = profile::age_on(birth, today);
    const std::string member = "birth_dates[" + std::to_string(p) + "]: \"" + cp437_to_utf8(birth) + "\"";
    if (!is_date(birth)) {
      warnings.push_back(member + " is not a date MM-DD-YYYY (the age counted from it is " + std::to_string(age) + ")");
    } else if (age < 0 || age > 150) {
      warnings.push_back(member + " gives an age of " + std::to_string(age) + " on " + std::string(today) +
                         ", not one of 0 to 150");
    }
  }
  return warnings;
}

Profile compute_profile(HandOffRecord record, std::string_view today) {
  // Called for its check alone: the returned date is dropped, and a bad one throws before anything
  // is computed.
  run_date(std::string(today));  // checked as any run's date
  Profile profile = profile::compute_profile(record, today);
  // Classifying reads the computed profile, so it has to come after profile::compute_profile.
  for (const auto& [chapter, letters] : chapters::classify_all(profile, record))
    profile.chapter_letters.push_back({chapter, letters});
  return profile;
}

std::array<std::string, kPersons> person_text_names(const HandOffRecord& record) {
  return profile::text_names(record);
}

std::string profile_json(const Profile& profile, JsonLayout layout) {
  return json_text(profile::profile_json(profile), layout);
}

}  // namespace affinity
