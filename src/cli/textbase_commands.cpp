#include <filesystem>
#include <fstream>

#include "cli/commands.h"
#include "control/errors.h"

namespace cli {

// Stand-in until the text base tools exist: writes an empty dictionary so the
// build's sample text base step succeeds.
int textbase_build_command(const std::string&, const std::string& out_dir) {
  std::filesystem::create_directories(out_dir);
  std::ofstream(std::filesystem::path(out_dir) / "WORDS.TXT");
  return 0;
}
int textbase_dump_command(const std::string&, const std::string&) {
  throw control::RunError("textbase dump: not built yet");
}
int textbase_check_command(const std::string&) { throw control::RunError("textbase check: not built yet"); }

}  // namespace cli
