#pragma once

#include <array>
#include <optional>
#include <string>

namespace affinity::report {

// One thing a chapter did with its keys, noted while the report runs when the
// run asks for it: a lookup by emit_passage, an exchange of the two letters by
// the pair-order rule, or a rewrite of a pair key by a chapter's key table.
struct KeyStep {
  enum class Kind { kLookup, kExchange, kRewrite };
  Kind kind = Kind::kLookup;
  std::string key;             // lookup: the key; rewrite: the key it became
  std::string text_base_name;  // lookup
  bool found = false;          // lookup: the base holds the key
  int lines = 0;               // lookup: the lines of the passage found
  std::string before;          // rewrite: the key as it stood
  int row = 0;                 // rewrite: the row of the key table that matched, from 1
  std::array<std::string, 2> letters_before, letters_after;  // exchange
};

}  // namespace affinity::report
