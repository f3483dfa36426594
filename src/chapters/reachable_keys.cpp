#include "chapters/reachable_keys.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "chapters/chapters.h"
#include "chapters/key_scheme.h"

namespace affinity::chapters {

KeyCollector::KeyCollector(std::map<std::string, Uses>& keys, std::string_view chapter_code)
    : keys_(keys), chapter_("chapter " + std::string(chapter_code) + ", ") {}

void KeyCollector::add(const std::string& key, const std::string& use) {
  if (key.size() > 6) return;
  Uses& entry = keys_[key];
  const std::string full = chapter_ + use;
  if (std::find(entry.uses.begin(), entry.uses.end(), full) == entry.uses.end()) entry.uses.push_back(full);
}

void KeyCollector::add_pair(const std::string& body_key, std::string first, std::string second, const Remap& remap,
                            const std::string& use) {
  if (second < first) std::swap(first, second);
  const std::string built = pair_key(body_key, first, second);
  const std::string key = remap(built);
  if (key.size() > 6) return;
  if (key == built) {
    add(key, use + ", letters " + first + " and " + second);
    return;
  }
  Uses& entry = keys_[key];
  if (entry.uses.empty()) entry.uses.push_back(chapter_ + use);
  const std::string pair = first + "-" + second;
  if (std::find(entry.rewritten_from.begin(), entry.rewritten_from.end(), pair) == entry.rewritten_from.end()) {
    entry.rewritten_from.push_back(pair);
  }
}

void KeyCollector::add_letter_sequence(const std::string& body_key, const std::vector<std::string>& letters,
                                       const Remap& remap, const PairOccurs& occurs) {
  for (const std::string& first : letters) {
    for (const std::string& second : letters) {
      if (occurs && !occurs(first, second)) continue;
      if (first != second) {
        add(person_key(body_key, first, 0), "first person's passage, " + letter_use(first));
        add(person_key(body_key, second, 1), "second person's passage, " + letter_use(second));
      }
      add_pair(body_key, first, second, remap);
    }
  }
}

std::string letter_use(const std::string& letter) {
  return letter == kNoLetter ? "no letter (\"ERR\")" : "letter " + letter;
}

std::vector<BaseKeys> reachable_keys() {
  std::vector<BaseKeys> out;
  std::vector<std::map<std::string, KeyCollector::Uses>> keys;
  for (const std::string_view base : report_bases()) {
    out.push_back({std::string(base), {}});
    keys.emplace_back();
  }
  auto keys_of = [&](std::string_view base) -> std::map<std::string, KeyCollector::Uses>& {
    for (std::size_t i = 0; i < out.size(); ++i)
      if (out[i].text_base_name == base) return keys[i];
    assert(false && "every chapter's base is a report base");
    return keys.front();
  };
  // The introduction, as the driver emits it.
  auto& introduction = keys_of(kIntroductionBase);
  introduction["HI"].uses.push_back("introduction, heading");
  introduction["I"].uses.push_back("introduction");
  for (const Chapter& chapter : chapter_table()) {
    KeyCollector collector(keys_of(chapter.heading.text_base_name), chapter.code);
    collector.add(std::string(chapter.heading.heading_key), "heading");
    chapter.keys(collector);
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

}  // namespace affinity::chapters
