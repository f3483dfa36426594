/*
 * Turns a computed profile into JSON whose keys keep the order in which they are assigned here, so
 * moving a line changes the output. Strings held in code page 437 pass through text() on the way,
 * because JSON text has to be UTF-8.
 */
#include "profile/profile_json.h"

#include <string>

#include "base/cp437.h"

namespace affinity::profile {
namespace {

using Json = nlohmann::ordered_json;

Json text(const std::string& cp437) { return base::cp437_to_utf8(cp437); }

// Builds an array of arrays, one inner array per row; convert decides how a value is written, so
// numbers are copied by same and strings recoded by text.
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

Json person_json(const PersonProfile& person) {
  auto same = [](const auto& value) { return Json(value); };
  Json out = Json::object();
  out["heading_name"] = text(person.heading_name);
  out["text_name"] = text(person.text_name);
  out["age"] = person.age;
  out["main_number"] = text(person.main_number);
  out["main_digit"] = text(person.main_digit);
  out["current_name"] = text(person.current_name);
  out["indicator_score"] = rows(person.indicator_score, same);
  // A bare char would be written as its number, 65 for A, so each level becomes a one-character
  // string.
  out["indicator_level"] = rows(person.indicator_level, [](char level) { return Json(std::string(1, level)); });
  out["weight_cap"] = person.weight_cap;
  out["repeat_mark"] = rows(person.repeat_mark, same);
  out["karmic_mark"] = rows(person.karmic_mark, text);
  out["family_marker"] = rows(person.family_marker, text);
  out["master_marker"] = rows(person.master_marker, text);
  return out;
}

}  // namespace

Json profile_json(const Profile& profile) {
  Json out = Json::object();
  Json persons = Json::array();
  for (const PersonProfile& person : profile.persons) persons.push_back(person_json(person));
  out["persons"] = std::move(persons);
  out["pair_heading"] = text(profile.pair_heading);
  Json placeholders = Json::array();
  for (const std::string& value : profile.placeholder_values) placeholders.push_back(text(value));
  out["placeholder_values"] = std::move(placeholders);
  // Without letters the key is left out, not written as an empty object.
  if (!profile.chapter_letters.empty()) {
    Json letters = Json::object();
    for (const ChapterLetters& chapter : profile.chapter_letters)
      letters[chapter.chapter] = {text(chapter.letters[0]), text(chapter.letters[1])};
    out["chapter_letters"] = std::move(letters);
  }
  return out;
}

}  // namespace affinity::profile
