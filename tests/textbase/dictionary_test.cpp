#include "textbase/dictionary.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "affinity/errors.h"
#include "support/program.h"

namespace affinity {

namespace {

std::vector<std::string> entries_of(const textbase::Dictionary& d) {
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < d.size(); ++i) entries.emplace_back(d[i]);
  return entries;
}

TEST(Dictionary, EntriesAreWholeLines) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"blanks kept, LF and CR LF ends", "\n\n, and \r\n  your\n\r\nlast", {"", "", ", and ", "  your", "", "last"}},
      {"nothing", "", {}},
      {"one empty line", "\n", {""}},
      {"a CR inside a line is a byte of it", "a\rb\n", {"a\rb"}},
      {"a CR at the very end, without LF, too", "a\r\nb\r", {"a", "b\r"}},
      {"CP437 bytes as they stand", "caf\x82\r\n\xe1\xff\n", {"caf\x82", "\xe1\xff"}},
  };
  for (const Case& c : cases) {
    const textbase::Dictionary parsed = textbase::parse_dictionary(c.bytes, "WORDS.TXT");
    EXPECT_EQ(c.want, entries_of(parsed)) << c.name;
    // The same entries packed from strings, as from a record.
    const textbase::Dictionary packed(c.want);
    EXPECT_EQ(c.want, entries_of(packed)) << c.name;
    EXPECT_TRUE(parsed == packed) << c.name;
  }
}

TEST(Dictionary, LoadedFromTheFileAsItStands) {
  testing_support::TempDir dir;
  testing_support::write_file(dir / "WORDS.TXT", "\r\nyour\nlife \r\n");
  std::optional<textbase::Dictionary> loaded = textbase::load_dictionary(dir / "WORDS.TXT");
  const textbase::Dictionary copy = *loaded;
  loaded.reset();
  // A copy has its own bytes: its entries outlive the dictionary it came from.
  EXPECT_EQ((std::vector<std::string>{"", "your", "life "}), entries_of(copy));
  EXPECT_EQ("life ", copy.at(2));
  EXPECT_THROW(copy.at(3), std::out_of_range);
  EXPECT_EQ("\nyour\nlife \n", textbase::dictionary_file(copy));
}

TEST(Dictionary, RoomForEntries0To2137) {
  std::string full;
  for (int i = 0; i < 2138; ++i) full += "w\n";
  EXPECT_EQ(2138u, textbase::parse_dictionary(full, "WORDS.TXT").size());
  try {
    textbase::parse_dictionary(full + "extra", "tb/WORDS.TXT");
    ADD_FAILURE() << "2139 entries accepted";
  } catch (const InputError& e) {
    EXPECT_STREQ("tb/WORDS.TXT: line 2139: more than 2138 entries", e.what());
  }
  EXPECT_THROW(textbase::load_dictionary("/nonexistent/WORDS.TXT"), InputError);
}

// The fingerprint is kept in every index a build writes: its values never
// change, and a dictionary gives the same one whichever form it came in.
TEST(Dictionary, FingerprintOfTheEntries) {
  struct Case {
    std::vector<std::string> entries;
    std::string file;  // the same entries as a file, CR LF ends here and there
    std::uint64_t want;
  };
  const Case cases[] = {
      {{}, "", 0x9ce48422e8d7},
      {{"your", "life"}, "your\r\nlife", 0x465796bf6247},
      // Trailing empty entries are left out.
      {{"your", "life", "", ""}, "your\nlife\r\n\n\r\n", 0x465796bf6247},
      {{"", "", ", and ", "  your", "", "last"}, "\n\r\n, and \n  your\r\n\nlast\n", 0x4298881e2a0c},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, textbase::dictionary_fingerprint(textbase::Dictionary(c.entries))) << c.file;
    EXPECT_EQ(c.want, textbase::dictionary_fingerprint(textbase::parse_dictionary(c.file, "WORDS.TXT"))) << c.file;
  }
  EXPECT_EQ(0x9ce48422e8d7u, textbase::dictionary_fingerprint(textbase::Dictionary(5)));
}

}  // namespace

}  // namespace affinity
