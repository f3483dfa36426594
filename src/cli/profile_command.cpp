#include "cli/commands.h"
#include "control/errors.h"

namespace cli {

int profile_command(const std::string&, const std::optional<std::string>&) {
  throw control::RunError("profile: not built yet");
}

}  // namespace cli
