#pragma once

#include "affinity/errors.h"

// The module's two kinds of failure (see affinity/errors.h): InputError, bad
// input from outside, exit status 2; RunError, a failure while the report
// runs, exit status 1.
namespace base {

using InputError = affinity::InputError;
using RunError = affinity::RunError;

}  // namespace base
