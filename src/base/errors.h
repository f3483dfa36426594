#pragma once

#include <stdexcept>
#include <string>

namespace base {

// Bad input from outside the module: a record file, a text base, a key script,
// a command-line value. The message names the file and the place, for example
// "record.json: number_table[1][0][4]: expected 4 strings". The front end prints
// it as one line and exits with status 2.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure while the report runs that is not the input's fault (the printer
// target cannot be written, the terminal went away). Exit status 1.
class RunError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace base
