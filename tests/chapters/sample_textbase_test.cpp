// Every key a chapter can look up is held by the sample text base built with
// the program. The keys come from the chapters' own key building and tables,
// over every letter each classification can give.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "chapters/chapter_fixture.h"
#include "chapters/key_scheme.h"
#include "chapters/report_chapters.h"
#include "textbase/text_base.h"

namespace {

using chapter_testing::Persons;
using Keys = std::set<std::string>;
using LetterList = std::vector<std::string>;
using Remap = std::function<std::string(std::string)>;

const std::string kErr(chapters::kNoLetter);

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

std::string lower_first(const std::string& body, std::string a, std::string b) {
  if (b < a) std::swap(a, b);
  return chapters::pair_key(body, a, b);
}

// Keys that can be found: a key longer than six characters never is.
void add(Keys& keys, const std::string& key) {
  if (key.size() <= 6) keys.insert(key);
}

// The letter passage sequence over every pair of letters. In 2P4 two "V"
// are classified as two "U".
Keys letter_sequence_keys(const std::string& body, const LetterList& letters, const Remap& remap,
                          bool two_v_become_u = false) {
  Keys keys;
  for (const std::string& first : letters) {
    for (const std::string& second : letters) {
      if (two_v_become_u && first == "V" && second == "V") continue;
      if (first != second) {
        add(keys, chapters::person_key(body, first, 0));
        add(keys, chapters::person_key(body, second, 1));
      }
      add(keys, remap(lower_first(body, first, second)));
    }
  }
  return keys;
}

Keys keys_3p2() {
  Keys keys;
  for (const std::string& first : k3p2) {
    for (const std::string& second : k3p2) {
      if (first == second) {
        add(keys, "32" + first + first);
        add(keys, chapters::equal_pair_key_3p2(first));
      } else {
        add(keys, "32" + first);
        add(keys, "32" + second);
        add(keys, chapters::remap_3p2(lower_first("32", first, second)));
      }
    }
  }
  // The main numbers the sample base speaks of, at every level.
  for (const char* main : {"1", "4", "8", "10/1", "13/4", "17/8", "19/1", "22/4", "26/8", "28/1", "31/4"}) {
    for (const char level : {'A', 'B', 'C', 'D'}) {
      for (const char* role : {"M", "N", "P"}) {
        Persons x;
        x.level(1, level).main(main);
        add(keys, chapters::main_number_key(x.record, x.person(), 1, role));
      }
    }
  }
  return keys;
}

Keys keys_3p3() {
  Keys keys;
  for (const std::string& first : k3p3) {
    for (const std::string& second : k3p3) add(keys, chapters::remap_3p3(lower_first("33", first, second)));
  }
  return keys;
}

Keys keys_6p1() {
  Keys keys = {"C1"};
  for (const std::string& first : k6p1) {
    for (const std::string& second : k6p1) add(keys, "61" + chapters::remap_6p1(lower_first("", first, second)));
  }
  return keys;
}

TEST(SampleTextBase, HoldsEveryKeyTheChaptersLookUp) {
  const auto identity = [](std::string key) { return key; };
  struct Base {
    const char* name;
    const char* heading;
    Keys keys;
  };
  const Base kBases[] = {
      {"2P2", "H2P2", letter_sequence_keys("22", k2p2, identity)},
      {"2P1", "H2P1", letter_sequence_keys("21", k2p1, chapters::remap_2p1)},
      {"2P4A", "H2P4", letter_sequence_keys("24", k2p4, chapters::remap_2p4, true)},
      {"2P6", "H2P6", letter_sequence_keys("26", k2p6, chapters::remap_2p6)},
      {"3P2A", "H3P2", keys_3p2()},
      {"3P3", "H3P3", keys_3p3()},
      {"6P1A", "H6P1", keys_6p1()},
  };

  textbase::TextBase text_base(AFFINITY_BINARY_DIR "/textbase");
  for (const Base& base : kBases) {
    Keys keys = base.keys;
    keys.insert(base.heading);
    for (const std::string& key : keys) {
      EXPECT_TRUE(text_base.find_passage(base.name, key)) << base.name << ": " << key;
    }
  }
  for (const char* key : {"HI", "I"}) EXPECT_TRUE(text_base.find_passage("6P1A", key)) << key;
  // The person keys of a person left at "ERR" are looked up too.
  EXPECT_TRUE(text_base.find_passage("2P2", "22ERR"));
  EXPECT_TRUE(text_base.find_passage("2P2", "22ERRX"));
}

}  // namespace
