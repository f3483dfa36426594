/*
 * Renders the default text base directory as text.
 */
#include "cli/arguments.h"

#include "affinity/run_inputs.h"
#include "printing/program_defaults.h"

namespace affinity::cli {

// program_textbase_dir() runs even when own_textbase_dir() holds a value: value_or's argument is
// evaluated first.
std::string textbase_default_text() {
  return printing::own_textbase_dir().value_or(affinity::program_textbase_dir()).string();
}

}  // namespace affinity::cli
