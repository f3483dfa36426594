#pragma once

#include <stdexcept>
#include <string>

#include "affinity/shown_text.h"

// The exceptions the module throws to its caller. Every message is one line
// that names the file or option and the place, ready to be shown as it is.
namespace affinity {

// What every exception below is: a caller that only shows the message catches
// this one. Text the message quotes (a record's member, a file name) has its
// control characters written out (shown_text), so that it stays one line,
// whole, and does nothing to a terminal.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(shown_text(message)) {}
  explicit Error(const char* message) : Error(std::string(message)) {}
};

// Bad input from outside the module: a record file or text, a text base, a
// key script, a date, a printer or screen log that cannot be opened. Nothing
// has been shown or written when it is thrown. The command-line runner exits
// with status 2.
class InputError : public Error {
 public:
  using Error::Error;
};

// A failure while the report runs that is not the input's fault: the printer
// or the record cannot be written, the terminal went away. Exit status 1.
class RunError : public Error {
 public:
  using Error::Error;
};

// A headless run whose key script ran out while the report waited for a key.
// The report did not finish; the record should be left as it was (the
// command-line runner does so and exits with status 3).
class KeyScriptExhausted : public Error {
 public:
  using Error::Error;
};

// An end signal (SIGINT, SIGTERM, SIGHUP, or another whose default would end
// the process, report.h) arrived while the report ran. The
// terminal has been given back; the record should be left as it was (the
// command-line runner exits with status 128 + signal_number()).
class Interrupted : public Error {
 public:
  explicit Interrupted(int signal_number)
      : Error("interrupted by signal " + std::to_string(signal_number)),
        signal_number_(signal_number) {}
  int signal_number() const { return signal_number_; }

 private:
  int signal_number_;
};

}  // namespace affinity
