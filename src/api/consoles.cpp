/*
 * Puts three working backends behind the console interface: a live terminal, a scripted key source
 * and a log that wraps another console. Each class builds its backend in take(), which must come
 * before the calls that use it, since they go straight through the pointer take() sets. The nested
 * structs are defined here so that the backend types stay out of the class declarations.
 */
#include <optional>
#include <string>
#include <utility>

#include "affinity/consoles.h"
#include "affinity/errors.h"
#include "console/headless.h"
#include "console/screen_log.h"
#include "terminal/terminal.h"

namespace affinity {

struct TerminalConsole::Taken {
  explicit Taken(const terminal::TerminalOptions& options) : terminal(options) {}
  terminal::TerminalBackend terminal;
};

TerminalConsole::TerminalConsole(int text_colour) : text_colour_(text_colour) {}
TerminalConsole::~TerminalConsole() = default;

void TerminalConsole::take() {
  terminal::TerminalOptions options;
  options.text_colour = text_colour_;
  taken_ = std::make_unique<Taken>(options);
}

// Destroying the backend ends its hold on the terminal; a later take() builds a new one.
void TerminalConsole::give_back(const ScreenModel&) { taken_.reset(); }
void TerminalConsole::present(const ScreenModel& model) { taken_->terminal.present(model); }
int TerminalConsole::wait_key(const ScreenModel& model) { return taken_->terminal.wait_key(model); }
std::optional<int> TerminalConsole::poll_key() { return taken_->terminal.poll_key(); }
void TerminalConsole::discard_typeahead() { taken_->terminal.discard_typeahead(); }
void TerminalConsole::bell() { taken_->terminal.bell(); }

struct KeyScriptConsole::Keys {
  explicit Keys(const std::string& script) : keys(script) {}
  console::HeadlessBackend keys;
};

KeyScriptConsole::KeyScriptConsole(std::string script) : script_(std::move(script)) {}
KeyScriptConsole::~KeyScriptConsole() = default;

// Each take starts a new backend on the whole script, so keys used up by an earlier run are there
// again.
void KeyScriptConsole::take() { keys_ = std::make_unique<Keys>(script_); }
int KeyScriptConsole::wait_key(const ScreenModel& model) { return keys_->keys.wait_key(model); }
std::optional<int> KeyScriptConsole::poll_key() { return keys_->keys.poll_key(); }

struct ScreenLogConsole::Log {
  Log(const std::string& path, bool with_attributes) : log(path, with_attributes) {}
  console::ScreenLog log;
};

ScreenLogConsole::ScreenLogConsole(ConsoleBackend& inner, std::filesystem::path path, bool with_attributes)
    : inner_(inner), path_(std::move(path)), with_attributes_(with_attributes) {}
ScreenLogConsole::~ScreenLogConsole() = default;

void ScreenLogConsole::take() {
  // The log opens first, so a path that can't be opened fails while the inner console is still
  // untouched.
  try {
    log_ = std::make_unique<Log>(path_.string(), with_attributes_);
  } catch (const RunError& e) {
    throw InputError(e.what());
  }
  try {
    inner_.take();
  } catch (...) {
    log_.reset();
    throw;
  }
}

void ScreenLogConsole::give_back(const ScreenModel& final_screen) {
  // The inner console is given back even when the last snapshot fails; that error then goes on to
  // the caller.
  try {
    log_->log.final_snapshot(final_screen);
  } catch (...) {
    inner_.give_back(final_screen);
    throw;
  }
  inner_.give_back(final_screen);
}

int ScreenLogConsole::wait_key(const ScreenModel& model) {
  // Logged before the wait, so the screen is on record even if the wait throws.
  log_->log.snapshot(model);
  return inner_.wait_key(model);
}

}  // namespace affinity
