#pragma once

#include <filesystem>
#include <system_error>

namespace affinity::base {

// The running program's file, as the system names it (/proc/self/exe); on
// failure an empty path and `error` set.
std::filesystem::path running_program(std::error_code& error);

}  // namespace affinity::base
