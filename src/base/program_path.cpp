/*
 * Reads the kernel's link to the running executable, reporting failure without throwing.
 */
#include "base/program_path.h"

namespace affinity::base {

std::filesystem::path running_program(std::error_code& error) {
  return std::filesystem::read_symlink("/proc/self/exe", error);
}

}  // namespace affinity::base
