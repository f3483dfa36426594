/*
 * Turns the text of a key script into tokens and plays them back as the keys of a run. Parsing
 * splits at separators, takes off a poll number and looks the rest up as a name or a single
 * character. Playback walks the tokens in order with one index that waits and polls share, so a
 * token that is not yet due holds back those behind it.
 */
#include "console/key_script.h"

#include <cctype>
#include <charconv>
#include <memory>
#include <utility>

#include "affinity/errors.h"
#include "affinity/key_script_console.h"
#include "base/cp437.h"

namespace affinity::console {

void bad_token(const ScriptKey& key, const std::string& why) {
  throw InputError("--keys: token " + std::to_string(key.number) + " \"" + key.text + "\": " + why);
}

namespace {

struct KeyName {
  const char* name;
  std::optional<int> code;
  bool character = false;  // the code is the key's own character code, not read_key's table's
};

// Key names of a script and the codes read_key gives for them.
const KeyName kKeyNames[] = {
    {"PGUP", key::kPgUp},   {"PGDN", key::kPgDn},         {"END", key::kEnd},     {"HOME", key::kHome},
    {"UP", key::kUp},       {"DOWN", key::kDown},         {"LEFT", key::kLeft},   {"RIGHT", key::kRight},
    {"INS", key::kIns},     {"DEL", key::kDel},           {"CTRL-END", key::kCtrlEnd},
    {"ENTER", key::kEnter, true}, {"ESC", key::kEsc, true},
    {"F1", key::kF1},       {"F2", key::kF1 + 1},         {"F3", key::kF1 + 2},   {"F4", key::kF1 + 3},
    {"F5", key::kF1 + 4},   {"F6", key::kF1 + 5},         {"F7", key::kF1 + 6},   {"F8", key::kF1 + 7},
    {"F9", key::kF1 + 8},   {"F10", key::kF1 + 9},
    {"F11", std::nullopt},  {"F12", std::nullopt},
};

// The cast to unsigned char matters: toupper is undefined for negative values, which bytes of
// UTF-8 text can be where char is signed.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }

// The code of a key as written before any @N, and whether it is a character
// code of the key's own; false when it is no key.
bool key_code(std::string_view text, std::optional<int>& code, bool& character) {
  // Only the name lookup uses the upper-case copy; a single character is decoded from the text as
  // written, so "a" gives 97 and "A" gives 65.
  const std::string name = upper(text);
  for (const KeyName& k : kKeyNames) {
    if (name == k.name) {
      code = k.code;
      character = k.character;
      return true;
    }
  }
  if (name.size() == 5 && name.compare(0, 4, "ALT-") == 0 && std::isalnum(static_cast<unsigned char>(name[4]))) {
    code = std::nullopt;
    return true;
  }
  std::size_t pos = 0;
  const std::optional<char32_t> point = base::next_utf8(text, pos);
  // The one character must use up the whole token, so "ab" is no key.
  if (!point || pos != text.size()) return false;
  const std::optional<unsigned char> byte = base::unicode_to_cp437(*point);
  // A printable character: not a control code nor the graphic form of one.
  if (!byte || *byte <= 32 || *byte == 127) return false;
  code = *byte;
  character = true;
  return true;
}

ScriptKey parse_token(std::string_view text, int number) {
  ScriptKey key;
  key.text = std::string(text);
  key.number = number;
  std::string_view name = text;
  // The last @ splits the token, and one in first place does not count: "@" is the character
  // itself, "@@3" is that character at poll 3, and "@3" ends as an unknown key.
  const std::size_t at = text.rfind('@');
  if (at != std::string_view::npos && at > 0) {
    const std::string_view digits = text.substr(at + 1);
    int n = 0;
    // The number must reach the token's end and fit an int: "a@3x", "a@" and "a@0" are all
    // refused.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || n < 1)
      bad_token(key, "expected KEY@N with N a poll number from 1");
    key.at_poll = n;
    name = text.substr(0, at);
  }
  if (!key_code(name, key.code, key.character)) bad_token(key, "unknown key");
  return key;
}

}  // namespace

std::vector<ScriptKey> parse_key_script(std::string_view script) {
  std::vector<ScriptKey> keys;
  std::size_t pos = 0;
  while (pos < script.size()) {
    if (is_separator(script[pos])) {
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < script.size() && !is_separator(script[end])) ++end;
    // Numbered by the tokens kept so far, so in "a,,b" the b is token 2.
    keys.push_back(parse_token(script.substr(pos, end - pos), static_cast<int>(keys.size()) + 1));
    pos = end;
  }
  return keys;
}

}  // namespace affinity::console

namespace affinity {

// The playback state, made anew by each successful acquire.
struct KeyScriptConsole::Keys {
  std::vector<console::ScriptKey> keys;
  std::size_t next = 0;
  int polls = 0;
};

KeyScriptConsole::KeyScriptConsole(std::string script) : script_(std::move(script)) {}
// Defined here, where Keys is complete, as deleting it through the unique_ptr requires.
KeyScriptConsole::~KeyScriptConsole() = default;

// The script is parsed here and not in the constructor, so a bad token throws from this call.
// wait_key and poll_key use keys_ unchecked and need it to have succeeded first.
void KeyScriptConsole::acquire() { keys_ = std::make_unique<Keys>(Keys{console::parse_key_script(script_)}); }

int KeyScriptConsole::wait_key(const ScreenModel&) {
  Keys& k = *keys_;
  for (;;) {
    if (k.next >= k.keys.size())
      throw KeyScriptExhausted("--keys: the key script ran out while the report waited for a key");
    const console::ScriptKey& key = k.keys[k.next];
    if (key.at_poll > 0)
      console::bad_token(key, "a key pressed while printing, but the report waits for a key here");
    // Moved on only after the check above, so a refused KEY@N stays in place. A key without a code
    // goes round the loop again: "F11 a" gives 97 on the first wait.
    ++k.next;
    if (key.code) return *key.code;
  }
}

std::optional<int> KeyScriptConsole::poll_key() {
  Keys& k = *keys_;
  // Counted even when no token is left or due, since N refers to the polls since acquire. With
  // "x@3" next, polls 1 and 2 give nothing and poll 3 gives 120.
  ++k.polls;
  if (k.next >= k.keys.size()) return std::nullopt;
  const console::ScriptKey& key = k.keys[k.next];
  // A plain key in front stays for wait_key, and any KEY@N behind it waits until that key is
  // taken.
  if (key.at_poll == 0 || key.at_poll > k.polls) return std::nullopt;
  ++k.next;
  return key.character ? key.code : std::nullopt;
}

std::size_t KeyScriptConsole::keys_left() const { return keys_ ? keys_->keys.size() - keys_->next : 0; }

}  // namespace affinity
