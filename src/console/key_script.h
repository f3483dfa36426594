#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The key script of a headless run (KeyScriptConsole, --keys).
namespace affinity::console {

// One token of a key script.
struct ScriptKey {
  std::string text;         // as written, for messages
  int number = 0;           // from 1
  std::optional<int> code;  // nothing for a key without a code (ALT-X)
  bool character = false;   // Enter, Esc or a printable character: a code of its own, seen by a poll
  int at_poll = 0;          // KEY@N: seen by the N-th stop-key poll or a later one; 0: a plain key
};

// Parses a key script: tokens separated by blanks or commas; each is a key
// name (PGUP PGDN END HOME UP DOWN LEFT RIGHT INS DEL CTRL-END ENTER ESC F1 to
// F10; ALT-<letter or digit>, F11, F12: keys without a code), or one printable
// character (its CP437 code), optionally followed by @N. Names are matched
// without regard to case. Throws InputError
// "--keys: token 3 \"PGDOWN\": unknown key" for a bad token.
std::vector<ScriptKey> parse_key_script(std::string_view script);

// Throws InputError "--keys: token N \"TEXT\": WHY" for a token that cannot
// be read, or not where it stands.
[[noreturn]] void bad_token(const ScriptKey& key, const std::string& why);

}  // namespace affinity::console
