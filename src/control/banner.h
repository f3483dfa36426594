#pragma once

#include <string>

namespace affinity::report { struct RunState; }

namespace affinity::control {

// The title block at the start of the report: framed in asterisks, plus
// signs, bars and dashes on paper (and device "F"), with blanks on the screen.
// On the screen it ends with a page prompt; END there throws ReportAbandoned.
void print_banner(report::RunState& run);

// The blanks before and after a current name centred in 60 columns. A name
// longer than 60 characters is shown by its first 60.
struct Centring {
  std::string name;
  int left = 0;
  int right = 0;
};
Centring centre_name(const std::string& current_name);

}  // namespace affinity::control
