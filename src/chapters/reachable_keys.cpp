#include "chapters/reachable_keys.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <map>
#include <utility>

#include "chapters/key_scheme.h"
#include "chapters/report_chapters.h"
#include "control/record.h"
#include "profile/profile.h"

namespace chapters {
namespace {

using LetterList = std::vector<std::string>;
using Remap = std::function<std::string(std::string)>;

const std::string kErr(kNoLetter);

// The letters each classification can give. A person keeps "ERR" in 2P2 (for
// example both levels "A"), 3P3 (no letter for either name) and 6P1 (a level
// pattern no rule covers); the other chapters give every person a letter.
const LetterList k2p2 = {"J", "N", "P", "Q", "R", "S", "T", "U", "V", kErr};
const LetterList k2p1 = {"L", "M", "N", "P", "Q", "R", "S", "T", "U", "V", "W"};
const LetterList k2p4 = {"J", "K", "L", "N", "Q", "R", "S", "T", "U", "V"};
const LetterList k2p6 = {"E", "F", "G", "H", "J", "K", "L", "M", "N", "P"};
const LetterList k3p2 = {"J", "K", "M", "N", "P", "Q", "S", "T", "V"};
const LetterList k3p3 = {"J", "K", "L", "M", "N", "P", "Q", "R", "S", "T", "U", kErr};
const LetterList k6p1 = {"E", "F", "G", "H", "J", "K", "Q", "R", "S", "T", "U", "V", "W", kErr};

std::string letters_text(const std::string& first, const std::string& second) {
  return "letters " + first + " and " + second;
}

// The keys of one base with what asks for each; a key longer than six
// characters is never found and is left out.
class Collector {
 public:

  void add(const std::string& key, const std::string& use) {
    if (key.size() > 6) return;
    Entry& entry = entries_[key];
    for (const std::string& known : entry.uses)
      if (known == use) return;
    entry.uses.push_back(use);
  }

  // The pair passage of two letters, lower first, as `remap` rewrites it.
  void add_pair(const std::string& chapter, const std::string& body, std::string first, std::string second,
                const Remap& remap, const std::string& use = "pair passage") {
    if (second < first) std::swap(first, second);
    const std::string built = pair_key(body, first, second);
    const std::string key = remap(built);
    if (key.size() > 6) return;
    const std::string chapter_use = "chapter " + chapter + ", " + use;
    if (key == built) {
      add(key, chapter_use + ", " + letters_text(first, second));
    } else {
      Entry& entry = entries_[key];
      if (entry.uses.empty()) entry.uses.push_back(chapter_use);
      const std::string pair = first + "-" + second;
      if (std::find(entry.rewritten_from.begin(), entry.rewritten_from.end(), pair) == entry.rewritten_from.end()) {
        entry.rewritten_from.push_back(pair);
      }
    }
  }

  std::vector<ReachableKey> keys() const {
    std::vector<ReachableKey> out;
    for (const auto& [key, entry] : entries_) {
      std::string when;
      for (std::size_t i = 0; i < entry.uses.size(); ++i) when += (i ? "; " : "") + entry.uses[i];
      if (!entry.rewritten_from.empty()) {
        when += "; also for the letters ";
        for (std::size_t i = 0; i < entry.rewritten_from.size(); ++i) {
          when += (i ? " " : "") + entry.rewritten_from[i];
        }
        when += ", rewritten to this key";
      }
      out.push_back({key, when});
    }
    return out;
  }

 private:
  struct Entry {
    std::vector<std::string> uses;
    std::vector<std::string> rewritten_from;
  };
  std::map<std::string, Entry> entries_;  // std::string orders as the index does, byte by byte
};

std::string letter_use(const std::string& letter) {
  return letter == kErr ? "no letter (\"ERR\")" : "letter " + letter;
}

// The letter passage sequence over every pair of letters. In 2P4 two "V"
// are classified as two "U".
void add_letter_sequence(Collector& keys, const std::string& chapter, const std::string& body,
                         const LetterList& letters, const Remap& remap, bool two_v_become_u = false) {
  const std::string in = "chapter " + chapter + ", ";
  for (const std::string& first : letters) {
    for (const std::string& second : letters) {
      if (two_v_become_u && first == "V" && second == "V") continue;
      if (first != second) {
        keys.add(person_key(body, first, 0), in + "first person's passage, " + letter_use(first));
        keys.add(person_key(body, second, 1), in + "second person's passage, " + letter_use(second));
      }
      keys.add_pair(chapter, body, first, second, remap);
    }
  }
}

void add_3p2(Collector& keys) {
  const std::string in = "chapter 3P2, ";
  for (const std::string& first : k3p2) {
    for (const std::string& second : k3p2) {
      if (first == second) {
        keys.add("32" + first + first, in + "passage of both persons, " + letters_text(first, first));
        const std::string key = equal_pair_key_3p2(first);
        keys.add_pair("3P2", "32", first, first, [&](std::string) { return key; });
      } else {
        keys.add("32" + first, in + "one person's passage, " + letter_use(first));
        keys.add_pair("3P2", "32", first, second, [](std::string key) { return remap_3p2(std::move(key)); });
      }
    }
  }
  // Main-number passages: role M (first person), N (second person), P (both
  // persons with the same key), the level of indicator 1 ("C" as "B").
  const char* kRoles[] = {"M", "N", "P"};
  const char* kRoleUse[] = {"the first person's main-number passage", "the second person's main-number passage",
                            "the main-number passage of both persons (equal letters, same main number)"};
  for (std::size_t r = 0; r < std::size(kRoles); ++r) {
    for (const char level : {'A', 'B', 'D'}) {  // "C" is looked up as "B"
      for (const int number : kMainNumbers) {
        control::HandOffRecord record;
        profile::PersonProfile person;
        person.indicator_level[profile::kCombined][1] = level;
        record.main_number[0] = std::to_string(number);
        keys.add(main_number_key(record, person, 0, kRoles[r]),
                 in + kRoleUse[r] + ", indicator 1 at level " + (level == 'B' ? "B or C" : std::string(1, level)) +
                     ", main number " + std::to_string(number) + (number == 1 ? " or 8" : number == 4 ? " or 22" : ""));
      }
    }
  }
}

void add_3p3(Collector& keys) {
  for (const std::string& first : k3p3) {
    for (const std::string& second : k3p3) {
      keys.add_pair("3P3", "33", first, second, [](std::string key) { return remap_3p3(std::move(key)); });
    }
  }
}

void add_6p1(Collector& keys) {
  keys.add("C1", "chapter 6P1, passage under the heading of both persons");
  const auto remap = [](std::string key) { return "61" + remap_6p1(key.substr(2)); };
  for (const std::string& first : k6p1) {
    for (const std::string& second : k6p1) keys.add_pair("6P1", "61", first, second, remap);
  }
}

// The keys of each chapter after its heading, by the chapter's code.
void add_chapter_keys(Collector& keys, std::string_view code) {
  const auto same = [](std::string key) { return key; };
  if (code == "2P2") add_letter_sequence(keys, "2P2", "22", k2p2, same);
  if (code == "2P1") add_letter_sequence(keys, "2P1", "21", k2p1, [](std::string key) { return remap_2p1(std::move(key)); });
  if (code == "2P4") {
    add_letter_sequence(keys, "2P4", "24", k2p4, [](std::string key) { return remap_2p4(std::move(key)); }, true);
  }
  if (code == "2P6") add_letter_sequence(keys, "2P6", "26", k2p6, [](std::string key) { return remap_2p6(std::move(key)); });
  if (code == "3P2") add_3p2(keys);
  if (code == "3P3") add_3p3(keys);
  if (code == "6P1") add_6p1(keys);
}

}  // namespace

std::vector<BaseKeys> reachable_keys() {
  std::vector<BaseKeys> out;
  std::vector<Collector> collectors;
  for (const std::string_view base : report_bases()) {
    out.push_back({std::string(base), {}});
    collectors.emplace_back();
  }
  auto collector_of = [&](std::string_view base) -> Collector& {
    for (std::size_t i = 0; i < out.size(); ++i)
      if (out[i].text_base_name == base) return collectors[i];
    assert(false && "every chapter's base is a report base");
    return collectors.front();
  };
  // The introduction, as the driver emits it.
  collector_of(kIntroductionBase).add("HI", "introduction, heading");
  collector_of(kIntroductionBase).add("I", "introduction");
  for (const Chapter& chapter : chapter_table()) {
    Collector& keys = collector_of(chapter.heading.text_base_name);
    keys.add(std::string(chapter.heading.heading_key), "chapter " + std::string(chapter.code) + ", heading");
    add_chapter_keys(keys, chapter.code);
  }
  for (std::size_t i = 0; i < out.size(); ++i) out[i].keys = collectors[i].keys();
  return out;
}

}  // namespace chapters
