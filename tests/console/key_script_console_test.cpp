#include "affinity/key_script_console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "affinity/errors.h"
#include "affinity/screen_log_console.h"
#include "console/console.h"

namespace affinity {

namespace console {
namespace {

// The codes a script's keys give, read one after another until it runs out.
std::vector<int> codes_of(const std::string& script) {
  KeyScriptConsole backend(script);
  backend.acquire();
  ScreenModel model;
  std::vector<int> codes;
  try {
    for (;;) codes.push_back(backend.wait_key(model));
  } catch (const KeyScriptExhausted&) {
  }
  return codes;
}

std::string input_error_of(const std::string& script) {
  try {
    KeyScriptConsole backend(script);
    backend.acquire();
    ScreenModel model;
    for (;;) backend.wait_key(model);
  } catch (const InputError& e) {
    return e.what();
  } catch (const KeyScriptExhausted&) {
  }
  return "";
}

TEST(KeyScriptTest, KeysGiveTheCodesOfTheKeyboardTable) {
  struct Case {
    const char* script;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"PGUP", {27}},   {"PGDN", {13}}, {"END", {6}},   {"HOME", {1}},      {"UP", {18}},
      {"DOWN", {24}},   {"LEFT", {19}}, {"RIGHT", {4}}, {"INS", {5}},       {"DEL", {26}},
      {"CTRL-END", {15}}, {"ENTER", {13}}, {"ESC", {27}}, {"F1", {187}},     {"F5", {191}},
      {"F10", {196}},   {"e", {'e'}},   {"E", {'E'}},   {"@", {'@'}},       {"\xC3\xA9", {0x82}},
      // Keys without a code are passed over: read_key goes on waiting.
      {"ALT-X ENTER", {13}}, {"F11,alt-1,END", {6}},
      // Blanks and commas separate; names in any case.
      {"  pgdn,,Enter \t e,", {13, 13, 'e'}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.codes, codes_of(c.script)) << '"' << c.script << '"';
}

TEST(KeyScriptTest, BadTokensNameTheOptionTheTokenNumberAndText) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"PGDN PGDOWN", "--keys: token 2 \"PGDOWN\": unknown key"},
      {"ENTER ee", "--keys: token 2 \"ee\": unknown key"},
      {"F0", "--keys: token 1 \"F0\": unknown key"},
      {"ESC@0", "--keys: token 1 \"ESC@0\": expected KEY@N with N a poll number from 1"},
      {"e x@", "--keys: token 2 \"x@\": expected KEY@N with N a poll number from 1"},
      {"ESC@2x", "--keys: token 1 \"ESC@2x\": expected KEY@N with N a poll number from 1"},
      {"\x01", "--keys: token 1 \"\\u0001\": unknown key"},  // written out, as every control character
      {"\xE2\x98\xBA", "--keys: token 1 \"\xE2\x98\xBA\": unknown key"},  // the glyph of code 1
      // A blocking read that meets a key pressed while printing.
      {"ENTER ESC@3", "--keys: token 2 \"ESC@3\": a key pressed while printing, but the report waits for a key here"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.message, input_error_of(c.script)) << '"' << c.script << '"';
}

TEST(KeyScriptTest, KeysPressedWhilePrintingAreSeenFromTheirPollOn) {
  KeyScriptConsole backend("ENTER ESC@3 e@3 ALT-X@4 END");
  backend.acquire();
  ScreenModel model;
  // A poll never takes a plain token.
  EXPECT_EQ(std::nullopt, backend.poll_key());
  EXPECT_EQ(13, backend.wait_key(model));
  EXPECT_EQ(std::nullopt, backend.poll_key());  // poll 2: too early
  EXPECT_EQ(27, backend.poll_key());            // poll 3
  EXPECT_EQ('e', backend.poll_key());           // poll 4: a later poll sees it too
  EXPECT_EQ(std::nullopt, backend.poll_key());  // ALT-X@4: taken, no code
  EXPECT_EQ(std::nullopt, backend.poll_key());  // END is a plain token
  EXPECT_EQ(1u, backend.keys_left());
  backend.discard_typeahead();  // drops nothing
  EXPECT_EQ(6, backend.wait_key(model));
  EXPECT_THROW(backend.wait_key(model), KeyScriptExhausted);
}

// While printing, the stop-key poll sees a key's own character code only: PgUp
// is 27 only through read_key's table, so PGUP@N is taken and dropped like End.
TEST(KeyScriptTest, APollSeesOnlyKeysWithACharacterCode) {
  struct Case {
    const char* token;
    std::optional<int> polled;
  };
  const Case kCases[] = {
      {"ESC@1", 27}, {"ENTER@1", 13}, {"e@1", 'e'},       {"\u00e9@1", 0x82},
      {"PGUP@1", std::nullopt}, {"PGDN@1", std::nullopt}, {"END@1", std::nullopt},
      {"F5@1", std::nullopt},   {"CTRL-END@1", std::nullopt}, {"HOME@1", std::nullopt},
  };
  for (const Case& c : kCases) {
    KeyScriptConsole backend(c.token);
    backend.acquire();
    EXPECT_EQ(c.polled, backend.poll_key()) << c.token;
    EXPECT_EQ(0u, backend.keys_left()) << c.token << ": the key is taken";
  }
}

TEST(KeyScriptTest, SpentScriptLeavesTheScreenOfTheLastReadInTheLog) {
  const std::string path = ::testing::TempDir() + "spent_script_log_" + std::to_string(::getpid());
  std::remove(path.c_str());
  KeyScriptConsole keys("ENTER");
  ScreenLogConsole backend(keys, path);
  backend.acquire();
  console::Console console(backend);
  console.console_init();
  console.write_string_at("first", 2, 7, 0x07);
  EXPECT_EQ(13, console.read_key());
  console.write_string_at("second", 2, 7, 0x07);
  EXPECT_THROW(console.read_key(), KeyScriptExhausted);
  backend.give_back(console.model());
  std::ifstream in(path, std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  const std::string log_text = read.str();
  std::remove(path.c_str());

  const std::size_t second = log_text.find("=== screen 2 ===");
  const std::size_t final = log_text.find("=== final ===");
  ASSERT_NE(std::string::npos, second);
  ASSERT_NE(std::string::npos, final);
  EXPECT_EQ(log_text.substr(second + 17, final - second - 17), log_text.substr(final + 14));
  EXPECT_NE(std::string::npos, log_text.find("second", final));
}

}  // namespace
}  // namespace console

}  // namespace affinity
