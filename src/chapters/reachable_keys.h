#pragma once

#include <string>
#include <string_view>
#include <vector>

// Every key the report can look up, per text base, enumerated from the
// chapters' own key building and key tables over every letter each
// classification can give.
namespace chapters {

struct ReachableKey {
  std::string key;   // CP437, at most six characters (a longer key is never found)
  std::string when;  // when the report asks for it, in words
};

struct BaseKeys {
  std::string text_base_name;
  std::vector<ReachableKey> keys;  // in index order (byte order), each key once
};

// The seven report bases in the order of the report, "6P1A" first (it holds
// the introduction).
std::vector<BaseKeys> reachable_keys();

// The main numbers whose main-number passages chapter 3P2 looks up: those of
// the 1-4-8 family from 1 to 31 (8 is looked up as 1 and 22 as 4). Another
// main number of the family is looked up the same way, under its own value.
inline constexpr int kMainNumbers[] = {1, 4, 10, 13, 17, 19, 26, 28, 31};

}  // namespace chapters
