#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "affinity/console.h"

namespace affinity {

// Another backend whose screen is appended to a file each time the run waits
// for a key, and once at the end ("=== final ==="), as docs/record.md's screen
// log: 25 rows of 80 characters in UTF-8, with `with_attributes` 25 more lines
// of each cell's attribute in hex. Each snapshot is written out at once, so
// the file can be read while the run waits for a key.
class ScreenLogConsole : public ConsoleBackend {
 public:
  // `inner` must outlive the run. `waiting_for_reader` is told, once, of a
  // FIFO at `path` that has had no reader for a second (the path as given);
  // the module writes nothing to standard error.
  ScreenLogConsole(ConsoleBackend& inner, std::filesystem::path path, bool with_attributes = false,
                   std::function<void(const std::string& path)> waiting_for_reader = {});
  ~ScreenLogConsole() override;
  ScreenLogConsole(const ScreenLogConsole&) = delete;
  ScreenLogConsole& operator=(const ScreenLogConsole&) = delete;

  // Opens the file for appending (a FIFO waits for its reader; InputError
  // naming the path when it cannot be opened), then acquires `inner`.
  void acquire() override;
  // Appends the last snapshot, once however often it is called (RunError
  // "PATH: cannot write the screen log: reason"), then gives `inner` back.
  void give_back(const ScreenModel& final_screen) override;
  void present(const ScreenModel& model) override { inner_.present(model); }
  // Appends the snapshot "=== screen N ===" (N from 1; RunError as above),
  // then waits on `inner`.
  int wait_key(const ScreenModel& model) override;
  std::optional<int> poll_key() override { return inner_.poll_key(); }
  void discard_typeahead() override { inner_.discard_typeahead(); }
  void bell() override { inner_.bell(); }

 private:
  struct Log;
  ConsoleBackend& inner_;
  std::filesystem::path path_;
  bool with_attributes_;
  std::function<void(const std::string& path)> waiting_for_reader_;
  std::unique_ptr<Log> log_;
};

}  // namespace affinity
