#include "chapters/reachable_keys.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <utility>

#include "chapters/chapter_rules.h"
#include "chapters/chapters.h"
#include "chapters/key_scheme.h"

namespace affinity::chapters {
namespace {

// "letter T", or "no letter (\"ERR\")".
std::string letter_use(const std::string& letter) {
  return letter == kNoLetter ? "no letter (\"ERR\")" : "letter " + letter;
}

// What asks for one key: its uses in order, and the letter pairs whose pair
// key is rewritten to it.
struct Uses {
  std::vector<std::string> uses;
  std::vector<std::string> rewritten_from;
};
using KeyMap = std::map<std::string, Uses>;

// What one chapter adds to the keys of its base, with what asks for each; a
// key longer than six characters is never found and is left out.
class KeyCollector {
 public:
  KeyCollector(KeyMap& keys, const Chapter& chapter)
      : keys_(keys), chapter_(chapter), prefix_("chapter " + std::string(chapter.code) + ", ") {}

  void add(const std::string& key, const std::string& use) {
    if (key.size() > 6) return;
    Uses& entry = keys_[key];
    const std::string full = prefix_ + use;
    if (std::find(entry.uses.begin(), entry.uses.end(), full) == entry.uses.end()) entry.uses.push_back(full);
  }

  // The pair passage of two letters, lower first, as the chapter rewrites it.
  void add_pair(std::string first, std::string second) {
    if (second < first) std::swap(first, second);
    const std::string built = pair_key(chapter_.body_key, first, second);
    const std::string key = chapter_.pair_key(first, second);
    if (key.size() > 6) return;
    if (key == built) {
      add(key, "pair passage, letters " + first + " and " + second);
      return;
    }
    Uses& entry = keys_[key];
    if (entry.uses.empty()) entry.uses.push_back(prefix_ + "pair passage");
    const std::string pair = first + "-" + second;
    if (std::find(entry.rewritten_from.begin(), entry.rewritten_from.end(), pair) == entry.rewritten_from.end()) {
      entry.rewritten_from.push_back(pair);
    }
  }

 private:
  KeyMap& keys_;
  const Chapter& chapter_;
  std::string prefix_;  // "chapter 2P4, "
};

constexpr std::string_view kMainNumberRoles[] = {"M", "N", "P"};
constexpr std::string_view kMainNumberRoleUses[] = {
    "the first person's main-number passage", "the second person's main-number passage",
    "the main-number passage of both persons (equal letters, same main number)"};
constexpr char kMainNumberLevels[] = {'A', 'B', 'D'};  // "C" is looked up as "B"

std::string level_use(char level) {
  return ", indicator 1 at level " + (level == 'B' ? std::string("B or C") : std::string(1, level));
}

// Main-number passages: role M (first person), N (second person), P (both
// persons with the same key), the level of indicator 1; the common main
// numbers one by one, and each role and level as a family.
void add_main_number_keys(KeyCollector& keys, std::vector<KeyPattern>& patterns, const Chapter& chapter) {
  for (std::size_t r = 0; r < std::size(kMainNumberRoles); ++r) {
    for (const char level : kMainNumberLevels) {
      const std::string use = std::string(kMainNumberRoleUses[r]) + level_use(level);
      for (const int number : kMainNumbers) {
        keys.add(main_number_key(level, number, kMainNumberRoles[r]),
                 use + ", main number " + std::to_string(number) +
                     (number == 1 ? " or 8" : number == 4 ? " or 22" : ""));
      }
      patterns.push_back({main_number_key_prefix(level, kMainNumberRoles[r]),
                          "chapter " + std::string(chapter.code) + ", " + use +
                              ", any main number whose last character is 1, 4 or 8; n is its value, the "
                              "number it starts with (8 as 1, 22 as 4)",
                          main_number_value});
    }
  }
}

// Every key the chapter's row leads to, over every pair of letters its
// classification can give, in the order the run asks for them.
void add_chapter_keys(KeyCollector& keys, std::vector<KeyPattern>& patterns, const Chapter& chapter) {
  keys.add(std::string(chapter.heading.heading_key), "heading");
  if (!chapter.opening_key.empty()) {
    keys.add(std::string(chapter.opening_key), "passage under the heading of both persons");
  }
  const std::vector<std::string> letters = chapter.letters();
  for (const std::string& first : letters) {
    for (const std::string& second : letters) {
      if (chapter.pair_occurs && !chapter.pair_occurs(first, second)) continue;
      if (chapter.person_passages && first != second) {
        if (chapter.second_person_mark.empty()) {
          keys.add(chapter.person_key(first, 0), "one person's passage, " + letter_use(first));
        } else {
          keys.add(chapter.person_key(first, 0), "first person's passage, " + letter_use(first));
          keys.add(chapter.person_key(second, 1), "second person's passage, " + letter_use(second));
        }
      } else if (chapter.person_passages && chapter.both_persons_passage) {
        keys.add(chapter.both_persons_key(first), "passage of both persons, letters " + first + " and " + first);
      }
      keys.add_pair(first, second);
    }
  }
  if (chapter.main_number_passages) add_main_number_keys(keys, patterns, chapter);
}

}  // namespace

std::vector<BaseKeys> reachable_keys() {
  std::vector<BaseKeys> out;
  std::vector<KeyMap> keys;
  for (const std::string_view base : report_bases()) {
    out.push_back({std::string(base), {}, {}});
    keys.emplace_back();
  }
  auto index_of = [&](std::string_view base) -> std::size_t {
    for (std::size_t i = 0; i < out.size(); ++i)
      if (out[i].text_base_name == base) return i;
    assert(false && "every chapter's base is a report base");
    return 0;
  };
  // The introduction, as the driver emits it.
  KeyMap& introduction = keys[index_of(kIntroductionBase)];
  introduction["HI"].uses.push_back("introduction, heading");
  introduction["I"].uses.push_back("introduction");
  for (const Chapter& chapter : chapter_table()) {
    const std::size_t i = index_of(chapter.heading.text_base_name);
    KeyCollector collector(keys[i], chapter);
    add_chapter_keys(collector, out[i].patterns, chapter);
  }

  for (std::size_t i = 0; i < out.size(); ++i) {
    for (const auto& [key, entry] : keys[i]) {
      std::string when;
      for (const std::string& use : entry.uses) when += (when.empty() ? "" : "; ") + use;
      if (!entry.rewritten_from.empty()) {
        when += "; also for the letters";
        for (const std::string& pair : entry.rewritten_from) when += " " + pair;
        when += ", rewritten to this key";
      }
      out[i].keys.push_back({key, when});
    }
  }
  return out;
}

bool in_key_family(const BaseKeys& base, std::string_view key) {
  if (key.size() > 6) return false;
  for (const KeyPattern& pattern : base.patterns) {
    if (key.size() <= pattern.prefix.size() || key.substr(0, pattern.prefix.size()) != pattern.prefix) continue;
    const std::string_view digits = key.substr(pattern.prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    // At most six characters: the number fits an int.
    const int n = std::stoi(std::string(digits));
    if (pattern.prefix + std::to_string(pattern.looked_up_value(n)) == key) return true;
  }
  return false;
}

std::vector<ReachableKey> key_listing(const BaseKeys& base) {
  std::vector<ReachableKey> listing = base.keys;
  for (const KeyPattern& pattern : base.patterns) listing.push_back({pattern.pattern(), pattern.when});
  std::stable_sort(listing.begin(), listing.end(),
                   [](const ReachableKey& a, const ReachableKey& b) { return a.key < b.key; });
  return listing;
}

}  // namespace affinity::chapters
