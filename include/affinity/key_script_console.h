#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "affinity/console.h"

namespace affinity {

// A headless run: no terminal is touched, the screen is the model in memory
// and the keys come from a key script: tokens separated by blanks or commas
// (PGUP PGDN END HOME UP DOWN LEFT RIGHT INS DEL CTRL-END ENTER ESC F1 to
// F10, ALT-<letter or digit>, F11, F12, or one printable character; names in
// any case), each optionally followed by @N: seen by the N-th stop-key poll
// while printing. A key wait with no token left throws KeyScriptExhausted.
class KeyScriptConsole : public ConsoleBackend {
 public:
  explicit KeyScriptConsole(std::string script);
  ~KeyScriptConsole() override;
  KeyScriptConsole(const KeyScriptConsole&) = delete;
  KeyScriptConsole& operator=(const KeyScriptConsole&) = delete;

  // Reads the script: InputError "--keys: token 3 \"PGDOWN\": unknown key".
  void acquire() override;
  void present(const ScreenModel&) override {}
  // Takes the next token; keys without a code are passed over. Throws
  // KeyScriptExhausted when no token is left, InputError when the next token
  // is a KEY@N.
  int wait_key(const ScreenModel& model) override;
  // Counts the poll; takes the next token only when it is a KEY@N whose N is
  // this poll or an earlier one, and gives its code when the key has a
  // character code of its own (PGUP@N is taken and gives nothing).
  std::optional<int> poll_key() override;
  // Nothing is typed ahead in a script.
  void discard_typeahead() override {}
  void bell() override {}

  // The tokens of the script not taken yet.
  std::size_t keys_left() const;

 private:
  struct Keys;
  std::string script_;
  std::unique_ptr<Keys> keys_;
};

}  // namespace affinity
