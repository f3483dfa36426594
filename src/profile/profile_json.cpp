#include "profile/profile_json.h"

#include <string>

#include "base/cp437.h"

namespace affinity::profile {
namespace {

using Json = nlohmann::ordered_json;

Json text(const std::string& cp437) { return base::cp437_to_utf8(cp437); }

// The birth, current and combined rows of a per-variant value, digits 1 to 9
// for the marks (index 0 is unused).
template <class Row, class Convert>
Json variants(const std::array<Row, kVariants>& rows, std::size_t first, Convert convert) {
  Json out = Json::array();
  for (const Row& row : rows) {
    Json values = Json::array();
    for (std::size_t i = first; i < row.size(); ++i) values.push_back(convert(row[i]));
    out.push_back(std::move(values));
  }
  return out;
}

// Row `row` of number_table for the birth and current names of person p.
Json marker_rows(const HandOffRecord& record, int p, int row) {
  Json out = Json::array();
  for (int v = kBirth; v <= kCurrent; ++v) {
    Json values = Json::array();
    for (const std::string& marker : record.number_table[p][v][row]) values.push_back(text(marker));
    out.push_back(std::move(values));
  }
  return out;
}

Json person_json(const PersonProfile& person, const HandOffRecord& record, int p) {
  auto same = [](const auto& value) { return Json(value); };
  Json out = Json::object();
  out["heading_name"] = text(person.heading_name);
  out["text_name"] = text(person.text_name);
  out["age"] = person.age;
  out["main_number"] = text(record.main_number[p]);
  out["main_digit"] = text(person.main_digit);
  out["current_name"] = text(record.person_names[p][kCurrent]);
  out["indicator_score"] = variants(person.indicator_score, 0, same);
  out["indicator_level"] = variants(person.indicator_level, 0, [](char level) { return Json(std::string(1, level)); });
  out["weight_cap"] = person.weight_cap;
  out["repeat_mark"] = variants(person.repeat_mark, 1, same);
  out["karmic_mark"] = variants(person.karmic_mark, 1, [](const std::string& mark) { return text(mark); });
  out["family_marker"] = marker_rows(record, p, kFamilyMarkerRow);
  out["master_marker"] = marker_rows(record, p, kMasterMarkerRow);
  return out;
}

}  // namespace

Json profile_json(const Profile& profile, const HandOffRecord& record) {
  Json out = Json::object();
  Json persons = Json::array();
  for (int p = 0; p < kPersons; ++p) persons.push_back(person_json(profile.persons[p], record, p));
  out["persons"] = std::move(persons);
  out["pair_heading"] = text(profile.pair_heading);
  Json placeholders = Json::array();
  for (const std::string& value : profile.placeholder_values) placeholders.push_back(text(value));
  out["placeholder_values"] = std::move(placeholders);
  return out;
}

}  // namespace affinity::profile
