#pragma once

#include <string>
#include <utility>
#include <variant>

// A step whose failure is not for it to judge: it gives its value, or the
// fault that kept it from making one, as a message of one line ready to be
// shown ("PATH: cannot open the printer: reason"). The caller knows what the
// fault means where it stands, and throws that: a target that cannot be opened
// before anything is shown is the input's fault (InputError), the same while
// the report runs is the run's (RunError).
namespace affinity::base {

struct Fault {
  std::string message;
};

template <class T>
class Result {
 public:
  Result(T value) : held_(std::in_place_index<0>, std::move(value)) {}
  Result(Fault fault) : held_(std::in_place_index<1>, std::move(fault)) {}

  bool ok() const { return held_.index() == 0; }
  // The value of a result that is ok().
  T& value() { return std::get<0>(held_); }
  // The fault of a result that is not.
  const Fault& fault() const { return std::get<1>(held_); }
  // The value, or the fault thrown as an `Error` (InputError, RunError).
  template <class Error>
  T or_throw() && {
    if (!ok()) throw Error(fault().message);
    return std::move(std::get<0>(held_));
  }

 private:
  std::variant<T, Fault> held_;
};

}  // namespace affinity::base
