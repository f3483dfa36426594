#include <array>
#include <string>
#include <string_view>

#include "base/number_text.h"
#include "profile/profile.h"

namespace affinity::profile {
namespace {

// A letter here is one of "A" to "Z" only.
bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }

// The text from its first letter to its end; empty when it has no letter.
std::string trim_to_first_letter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (is_letter(text[i])) return std::string(text.substr(i));
  return {};
}

// "MARY-ANN" -> "Maryann": the first character, then the further letters in
// their small form, other characters dropped; at most 12 characters, and a
// two-character name stays in capitals.
std::string text_name_of(std::string_view heading) {
  constexpr std::size_t kMaxLength = 12;
  std::string name;
  if (heading.empty()) return name;
  name += heading.front();
  for (char c : heading.substr(1))
    if (is_letter(c)) name += static_cast<char>(c + 32);
  if (name.size() > kMaxLength) name.resize(kMaxLength);
  if (name.size() == 2) name[1] = static_cast<char>(name[1] - 32);
  return name;
}

// The report names trimmed to their first letters, "A" and "B" added when
// both are equal.
std::array<std::string, kPersons> heading_names(const HandOffRecord& record) {
  std::array<std::string, kPersons> names;
  for (int p = 0; p < kPersons; ++p) names[p] = trim_to_first_letter(record.report_names[p]);
  if (names[0] == names[1]) {
    names[0] += 'A';
    names[1] += 'B';
  }
  return names;
}

std::string_view last_four(std::string_view text) {
  return text.size() > 4 ? text.substr(text.size() - 4) : text;
}

}  // namespace

std::array<std::string, kPersons> text_names(const HandOffRecord& record) {
  std::array<std::string, kPersons> names = heading_names(record);
  for (std::string& name : names) name = text_name_of(name);
  return names;
}

void derive_person_texts(HandOffRecord& record, Profile& profile, std::string_view today) {
  auto& persons = profile.persons;
  const std::array<std::string, kPersons> headings = heading_names(record);
  for (int p = 0; p < kPersons; ++p) persons[p].heading_name = headings[p];
  profile.pair_heading = persons[0].heading_name + " AND " + persons[1].heading_name;

  for (int p = 0; p < kPersons; ++p) {
    PersonProfile& person = persons[p];
    person.text_name = text_name_of(person.heading_name);
    std::string& main_number = record.main_number[p];
    if (main_number == "11") main_number = "11/2";
    if (main_number == "22") main_number = "22/4";
    person.main_number = main_number;
    person.main_digit = std::string(base::last_character(main_number));
    std::string& current_name = record.person_names[p][kCurrent];
    current_name = trim_to_first_letter(current_name);
    person.current_name = current_name;
  }

  // Entries 0 and 1 serve the normal name order, 4 and 5 the exchanged order.
  profile.placeholder_values[0] = persons[0].text_name;
  profile.placeholder_values[1] = persons[1].text_name;
  profile.placeholder_values[4] = persons[1].text_name;
  profile.placeholder_values[5] = persons[0].text_name;

  for (int p = 0; p < kPersons; ++p) persons[p].age = age_on(record.birth_dates[p], today);
}

int age_on(std::string_view birth_date, std::string_view today) {
  return base::number_value(last_four(today)) - base::number_value(last_four(birth_date));
}

}  // namespace affinity::profile
