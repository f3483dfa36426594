#pragma once

#include <array>
#include <string>
#include <variant>

namespace affinity::report {

// A passage looked up by emit_passage.
struct KeyLookup {
  std::string key;
  std::string text_base_name;
  bool found = false;  // the base holds the key
  int lines = 0;       // the lines of the passage found
};

// The two letters exchanged by the pair-order rule.
struct LetterExchange {
  std::array<std::string, 2> before, after;
};

// A pair key rewritten by a chapter's key table.
struct KeyRewrite {
  std::string before;  // the key as it stood
  std::string key;     // the key it became
  int row = 0;         // the row of the key table that matched, from 1
};

// One thing a chapter did with its keys, noted while the report runs when the
// run asks for it.
using KeyStep = std::variant<KeyLookup, LetterExchange, KeyRewrite>;

}  // namespace affinity::report
