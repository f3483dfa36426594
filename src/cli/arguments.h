#pragma once

#include <string>

// The text base the program uses when none is named, as its help shows it.
namespace affinity::cli {

// The help's default of --textbase: printing::own_textbase_dir(), else where
// the install's would be. A command gives it to its option as a default
// function (worked out only when its help is shown, not in every run).
std::string textbase_default_text();

}  // namespace affinity::cli
