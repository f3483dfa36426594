#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Every key the report can look up, per text base, enumerated by each
// chapter from its own key building and key tables over every letter its
// rule table can give.
namespace affinity::chapters {

struct ReachableKey {
  std::string key;   // CP437, at most six characters (a longer key is never found)
  std::string when;  // when the report asks for it, in words
};

struct BaseKeys {
  std::string text_base_name;
  std::vector<ReachableKey> keys;  // in index order (byte order), each key once
};

// The seven report bases in the order the report first reads them, "6P1A"
// first (it holds the introduction).
std::vector<BaseKeys> reachable_keys();

// The main numbers whose main-number passages chapter 3P2 looks up: those of
// the 1-4-8 family from 1 to 31 (8 is looked up as 1 and 22 as 4). Another
// main number of the family is looked up the same way, under its own value.
inline constexpr int kMainNumbers[] = {1, 4, 10, 13, 17, 19, 26, 28, 31};

// What a chapter adds to the keys of its base, with what asks for each; a key
// longer than six characters is never found and is left out.
class KeyCollector {
 public:
  using Remap = std::function<std::string(std::string)>;
  // Which pairs of letters (first person, second person) can occur.
  using PairOccurs = std::function<bool(const std::string&, const std::string&)>;

  struct Uses {
    std::vector<std::string> uses;
    std::vector<std::string> rewritten_from;  // letter pairs whose key is rewritten to this one
  };

  KeyCollector(std::map<std::string, Uses>& keys, std::string_view chapter_code);

  void add(const std::string& key, const std::string& use);
  // The pair passage of two letters, lower first, as `remap` rewrites it.
  void add_pair(const std::string& body_key, std::string first, std::string second, const Remap& remap,
                const std::string& use = "pair passage");
  // The letter passage sequence over every pair of `letters`: the person
  // passages when the letters differ, then the pair passage.
  void add_letter_sequence(const std::string& body_key, const std::vector<std::string>& letters, const Remap& remap,
                           const PairOccurs& occurs = nullptr);

 private:
  std::map<std::string, Uses>& keys_;
  std::string chapter_;  // "chapter 2P4, "
};

// "letter T", or "no letter (\"ERR\")".
std::string letter_use(const std::string& letter);

}  // namespace affinity::chapters
