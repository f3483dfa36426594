#pragma once

#include <string>
#include <string_view>
#include <vector>

// Every key the report can look up, per text base, read from the chapter
// table's rows (the same rows the chapters run by) over every letter each
// row's classification can give.
namespace affinity::chapters {

struct ReachableKey {
  std::string key;   // CP437, at most six characters (a longer key is never found)
  std::string when;  // when the report asks for it, in words
};

// A family of keys too wide to list one by one: `prefix` followed by the
// value some number n is looked up under, written as `prefix` + "<n>"
// ("32MA<n>").
struct KeyPattern {
  std::string prefix;
  std::string when;                // when the report asks for a key of the family, and what n is
  int (*looked_up_value)(int n);   // the value a number n is looked up under
  std::string pattern() const { return prefix + "<n>"; }
};

struct BaseKeys {
  std::string text_base_name;
  std::vector<ReachableKey> keys;      // in index order (byte order), each key once
  std::vector<KeyPattern> patterns;    // families the listed keys show the common members of
};

// The seven report bases in the order the report first reads them, "6P1A"
// first (it holds the introduction).
std::vector<BaseKeys> reachable_keys();

// Whether the base can be asked for `key` as a member of one of its key
// families (keys of more than six characters are never found, and are no
// member).
bool in_key_family(const BaseKeys& base, std::string_view key);

// The base's keys and its families' patterns in one list, in byte order:
// "32MA<n>" right after the listed keys "32MA1" to "32MA4".
std::vector<ReachableKey> key_listing(const BaseKeys& base);

// The main numbers whose main-number passages `textbase keys` lists for
// chapter 3P2: those of the 1-4-8 family from 1 to 31 (8 is looked up as 1
// and 22 as 4). Another main number whose last character is 1, 4 or 8 is
// looked up the same way, under its own value: a key family.
inline constexpr int kMainNumbers[] = {1, 4, 10, 13, 17, 19, 26, 28, 31};

}  // namespace affinity::chapters
