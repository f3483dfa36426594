#include "chapters/reader_words.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

namespace affinity::chapters {
namespace {

// A sign of a mark, in a reader's words ("letter count of 9 above 4": "has
// the number 9 more than four times"); empty for a sign without them.
std::string sign_words(std::string_view sign) {
  static constexpr const char* kCounts[] = {"zero", "one", "two", "three", "four", "five", "six",
                                            "seven", "eight", "nine", "ten", "eleven", "twelve"};
  const std::string text(sign);
  int number = 0;
  int above = 0;
  char rest = 0;
  if (std::sscanf(text.c_str(), "repeat mark of %d above 0%c", &number, &rest) == 1) {
    return "repeats the number " + std::to_string(number);
  }
  if (std::sscanf(text.c_str(), "letter count of %d above %d%c", &number, &above, &rest) == 2) {
    return "has the number " + std::to_string(number) + " more than " +
           (above >= 0 && above <= 12 ? kCounts[above] : std::to_string(above)) + " times";
  }
  if (std::sscanf(text.c_str(), "karmic mark %d%c", &number, &rest) == 1) {
    return "carries the karmic number " + std::to_string(number);
  }
  if (std::sscanf(text.c_str(), "extra number %d%c", &number, &rest) == 1) {
    return "has the extra number " + std::to_string(number);
  }
  return {};
}

using NameWords = std::vector<std::pair<std::string, std::vector<std::string>>>;

// What of a person's marks held, name by name: from the steps that say a
// mark held ("birth name: mark A 1: SIGN, SIGN"), the name taken from the
// step or else from its table (`table_name`).
void add_mark_words(NameWords& names, std::string_view table_name, const std::vector<std::string>& steps) {
  for (const std::string& step : steps) {
    const std::size_t held = step.find(" 1: ");
    if (held == std::string::npos) continue;
    const std::size_t colon = step.find(": ");
    std::string name = colon < held ? step.substr(0, colon) : std::string(table_name);
    if (name != "birth name" && name != "current name") name = "name";
    auto at = std::find_if(names.begin(), names.end(), [&](const auto& each) { return each.first == name; });
    if (at == names.end()) at = names.insert(names.end(), {name, {}});
    for (std::size_t from = held + 4; from < step.size();) {
      const std::size_t end = std::min(step.find(", ", from), step.size());
      const std::string words = sign_words(std::string_view(step).substr(from, end - from));
      if (!words.empty() && std::find(at->second.begin(), at->second.end(), words) == at->second.end()) {
        at->second.push_back(words);
      }
      from = end + 2;
    }
  }
}

std::string quoted(const std::string& letter) { return "\"" + letter + "\""; }

// What the deciding rule of each table says: of the person's numbers for a
// table of the person ("your 1-4-8 numbers are weak"), of each name's for a
// table per name ("in your birth name the 1-4-8 numbers are weak, giving
// "T""; "in both your names ..." when both give the letter by one rule).
std::vector<std::string> rule_words(const PersonTrace& person) {
  std::vector<std::string> parts;
  const auto& tables = person.tables;
  if (tables.size() == 1 && tables.front().name.empty()) {
    const RuleTableTrace& table = tables.front();
    if (table.matched.empty()) {
      parts.emplace_back("your numbers fit none of the chapter's patterns");
    } else if (!table.matched.back().reader.empty()) {
      parts.push_back(table.matched.back().reader);
    }
    return parts;
  }
  const bool alike = tables.size() == 2 && !tables[0].matched.empty() && !tables[1].matched.empty() &&
                     tables[0].matched.back().order == tables[1].matched.back().order;
  for (const RuleTableTrace& table : tables) {
    const std::string name = alike ? "both your names" : "your " + table.name;
    if (table.matched.empty()) {
      parts.push_back(name + " fits none of the chapter's patterns");
    } else if (!table.matched.back().reader.empty()) {
      parts.push_back("in " + name + " " + table.matched.back().reader + ", giving " + quoted(table.letter));
    }
    if (alike) break;
  }
  if (tables.size() == 2 && !tables[0].letter.empty() && !tables[1].letter.empty() &&
      tables[0].letter != tables[1].letter) {
    const std::string& other = tables[0].letter == person.letter ? tables[1].letter : tables[0].letter;
    parts.push_back(quoted(person.letter) + " counts over " + quoted(other));
  }
  return parts;
}

}  // namespace

std::string reader_words(const PersonTrace& person) {
  std::vector<std::string> parts = rule_words(person);
  NameWords names;
  for (const RuleTableTrace& table : person.tables) add_mark_words(names, table.name, table.steps);
  add_mark_words(names, "", person.steps);
  for (const auto& [name, words] : names) {
    if (words.empty()) continue;
    std::string part = "your " + name + " ";
    for (std::size_t i = 0; i < words.size(); ++i) part += (i == 0 ? "" : " and ") + words[i];
    parts.push_back(std::move(part));
  }
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : "; ") + part;
  return out;
}

}  // namespace affinity::chapters
