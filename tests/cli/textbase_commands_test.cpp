#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "cli/commands.h"
#include "base/errors.h"
#include "support/program.h"

namespace {

// Runs a command with standard output on a device that takes nothing
// (/dev/full) and gives the message of the failure it throws.
std::string failure_with_full_output(const std::function<int()>& command) {
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int full = open("/dev/full", O_WRONLY);
  if (saved < 0 || full < 0) return "(cannot open /dev/full)";
  dup2(full, STDOUT_FILENO);
  close(full);
  std::string message = "(no error)";
  try {
    command();
  } catch (const base::RunError& e) {
    message = e.what();
  }
  std::clearerr(stdout);
  std::fflush(stdout);
  std::clearerr(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  return message;
}

// Output that cannot be written is a failure, not a silent success.
TEST(TextbaseCommands, OutputThatCannotBeWrittenFails) {
  testing_support::TempDir damaged;
  testing_support::write_file(damaged / "WORDS.TXT", "THE\n");
  const std::string textbase = testing_support::sample_textbase().string();
  struct Case {
    const char* name;
    std::function<int()> command;
  };
  const Case kCases[] = {
      {"dump", [&] { return cli::textbase_dump_command(textbase, "2P2"); }},
      {"check with faults", [&] { return cli::textbase_check_command(damaged.path().string()); }},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ("standard output: cannot be written", failure_with_full_output(c.command)) << c.name;
  }
}

}  // namespace
