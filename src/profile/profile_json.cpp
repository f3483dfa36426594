/*
 * Turns a computed profile into JSON in two stages: profile_values gathers the profile and the
 * values kept only in the record into one structure, and profile_json writes that structure as a
 * document whose members keep their insertion order. The two-argument profile_json chains both.
 * Texts stay in code page 437 until the writing stage, where text() converts them to UTF-8.
 */
#include "profile/profile_json.h"

#include <string>

#include "base/cp437.h"

namespace affinity::profile {
namespace {

using Json = nlohmann::ordered_json;

Json text(const std::string& cp437) { return base::cp437_to_utf8(cp437); }

template <class Row, class Convert>
Json rows(const Row& values, Convert convert) {
  Json out = Json::array();
  for (const auto& row : values) {
    Json line = Json::array();
    for (const auto& value : row) line.push_back(convert(value));
    out.push_back(std::move(line));
  }
  return out;
}

Json person_json(const affinity::PersonProfile& person) {
  auto same = [](const auto& value) { return Json(value); };
  Json out = Json::object();
  out["heading_name"] = text(person.heading_name);
  out["text_name"] = text(person.text_name);
  out["age"] = person.age;
  out["main_number"] = text(person.main_number);
  out["main_digit"] = text(person.main_digit);
  out["current_name"] = text(person.current_name);
  out["indicator_score"] = rows(person.indicator_score, same);
  // The JSON library stores a bare char as a number, 'A' as 65, so each level becomes a
  // one-character string.
  out["indicator_level"] = rows(person.indicator_level, [](char level) { return Json(std::string(1, level)); });
  out["weight_cap"] = person.weight_cap;
  out["repeat_mark"] = rows(person.repeat_mark, same);
  out["karmic_mark"] = rows(person.karmic_mark, text);
  out["family_marker"] = rows(person.family_marker, text);
  out["master_marker"] = rows(person.master_marker, text);
  return out;
}

}  // namespace

affinity::Profile profile_values(const Profile& profile, const HandOffRecord& record) {
  affinity::Profile values;
  for (int p = 0; p < kPersons; ++p) {
    const PersonProfile& person = profile.persons[p];
    affinity::PersonProfile& out = values.persons[p];
    out.heading_name = person.heading_name;
    out.text_name = person.text_name;
    out.age = person.age;
    // Read from the record because derive_person_texts rewrites it there: a main number "11"
    // arrives here as "11/2".
    out.main_number = record.main_number[p];
    out.main_digit = person.main_digit;
    out.current_name = record.person_names[p][kCurrent];
    out.indicator_score = person.indicator_score;
    out.indicator_level = person.indicator_level;
    out.weight_cap = person.weight_cap;
    for (int v = 0; v < kVariants; ++v) {
      // Index 0 of the profile's marks is unused, so digits move down by one: digit 1 lands at
      // index 0, digit 9 at index 8.
      for (int d = 1; d <= 9; ++d) {
        out.repeat_mark[v][d - 1] = person.repeat_mark[v][d];
        out.karmic_mark[v][d - 1] = person.karmic_mark[v][d];
      }
    }
    // Stops at kCurrent because compute_indicators writes marker rows for the birth and current
    // names only; kCombined has scores and levels but no markers.
    for (int v = kBirth; v <= kCurrent; ++v) {
      out.family_marker[v] = record.number_table[p][v][kFamilyMarkerRow];
      out.master_marker[v] = record.number_table[p][v][kMasterMarkerRow];
    }
  }
  values.pair_heading = profile.pair_heading;
  values.placeholder_values = profile.placeholder_values;
  return values;
}

Json profile_json(const affinity::Profile& values) {
  Json out = Json::object();
  Json persons = Json::array();
  for (const affinity::PersonProfile& person : values.persons) persons.push_back(person_json(person));
  out["persons"] = std::move(persons);
  out["pair_heading"] = text(values.pair_heading);
  Json placeholders = Json::array();
  for (const std::string& value : values.placeholder_values) placeholders.push_back(text(value));
  out["placeholder_values"] = std::move(placeholders);
  // Without letters the member is left out entirely, not written as an empty object; values
  // straight from profile_values take this path.
  if (!values.chapter_letters.empty()) {
    Json letters = Json::object();
    for (const affinity::ChapterLetters& chapter : values.chapter_letters)
      letters[chapter.chapter] = {text(chapter.letters[0]), text(chapter.letters[1])};
    out["chapter_letters"] = std::move(letters);
  }
  return out;
}

Json profile_json(const Profile& profile, const HandOffRecord& record) {
  return profile_json(profile_values(profile, record));
}

}  // namespace affinity::profile
