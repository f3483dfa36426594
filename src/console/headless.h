#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "affinity/errors.h"
#include "console/console.h"

// The headless backend: no terminal is touched, the screen is the model in
// memory and the keys come from a key script (--keys).
namespace affinity::console {

// A blocking key read found no key left in the script. The front end ends the
// run with exit status 3 and leaves the record untouched.
using KeyScriptExhausted = affinity::KeyScriptExhausted;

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

class HeadlessBackend : public ConsoleBackend {
 public:
  // Throws InputError for a bad token (see parse_key_script).
  explicit HeadlessBackend(std::string_view script);

  void present(const ScreenModel&) override {}
  // Takes the next token; keys without a code are passed over. Throws
  // KeyScriptExhausted when no token is left, InputError when the
  // next token is a KEY@N.
  int wait_key(const ScreenModel& model) override;
  // Counts the poll; takes the next token only when it is a KEY@N whose N is
  // this poll or an earlier one, and gives its code when the key has a
  // character code of its own (PGUP@N is taken and gives nothing).
  std::optional<int> poll_key() override;
  // Nothing is typed ahead in a script.
  void discard_typeahead() override {}
  void bell() override { ++bells_; }

  int bells() const { return bells_; }
  int polls() const { return polls_; }
  std::size_t keys_left() const { return keys_.size() - next_; }

 private:
  std::vector<ScriptKey> keys_;
  std::size_t next_ = 0;
  int polls_ = 0;
  int bells_ = 0;
};

}  // namespace affinity::console
