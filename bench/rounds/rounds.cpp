// Whole processes measured side by side, in rounds:
//
//   affinity_rounds ROUNDS WARMUP COMMANDS OUT
//
// COMMANDS holds one command a line: its name, the exit status it gives, and
// its program and arguments, each field ended by a tab (an empty field is an
// empty argument). Every round runs each command once, the order turned by
// one place a round, so that no command always follows the same one and a
// change in the machine's load falls on all of them alike. The programs start
// with no shell, standard input and output on /dev/null.
//
// OUT gets a line for each run after the WARMUP rounds: the name, the wall
// time from the spawn to the reaped exit and the CPU time (user + system) in
// nanoseconds, the peak resident set in KiB and the minor page faults, as the
// kernel gives them for the child. A small program of its own rather than a
// script: a child started by a process shares its memory until its exec, and
// the peak the kernel reports for the child counts the starter's resident set
// (a Python interpreter's 14 MiB); this one's is a few hundred KiB.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace affinity {
namespace {

struct Command {
  std::string name;
  int status = 0;
  std::vector<std::string> args;
};

struct Run {
  std::size_t command;
  long long wall_ns;
  long long cpu_ns;
  long peak_kib;
  long minor_faults;
};

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "affinity_rounds: %s\n", what.c_str());
  std::exit(2);
}

std::vector<Command> read_commands(const char* path) {
  FILE* file = std::fopen(path, "r");
  if (!file) fail(std::string(path) + ": " + std::strerror(errno));
  std::vector<Command> commands;
  std::string line;
  for (int c = std::fgetc(file);; c = std::fgetc(file)) {
    if (c != EOF && c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    if (!line.empty()) {
      std::vector<std::string> fields;
      std::size_t start = 0;
      for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
      }
      if (fields.size() < 3) fail(std::string(path) + ": a line needs a name, a status and a program");
      Command command;
      command.name = fields[0];
      command.status = std::atoi(fields[1].c_str());
      command.args.assign(fields.begin() + 2, fields.end());
      commands.push_back(std::move(command));
    }
    line.clear();
    if (c == EOF) break;
  }
  std::fclose(file);
  if (commands.empty()) fail(std::string(path) + ": no commands");
  return commands;
}

long long nanoseconds(const timeval& t) { return t.tv_sec * 1000000000LL + t.tv_usec * 1000LL; }

Run run_once(const Command& command, std::size_t index, const posix_spawn_file_actions_t& actions) {
  std::vector<char*> argv;
  for (const std::string& arg : command.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  timespec start{};
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = 0;
  if (const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ); error != 0)
    fail(command.args[0] + ": " + std::strerror(error));
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) fail("wait4: " + std::string(std::strerror(errno)));
  clock_gettime(CLOCK_MONOTONIC, &end);
  const int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (exit_status != command.status)
    fail(command.name + " exited " + std::to_string(exit_status) + ", not " + std::to_string(command.status));
  return Run{index, (end.tv_sec - start.tv_sec) * 1000000000LL + (end.tv_nsec - start.tv_nsec),
             nanoseconds(usage.ru_utime) + nanoseconds(usage.ru_stime), usage.ru_maxrss, usage.ru_minflt};
}

int measure(int argc, char** argv) {
  if (argc != 5) fail("usage: affinity_rounds ROUNDS WARMUP COMMANDS OUT");
  const int rounds = std::atoi(argv[1]);
  const int warmup = std::atoi(argv[2]);
  const std::vector<Command> commands = read_commands(argv[3]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<Run> runs;
  runs.reserve(static_cast<std::size_t>(rounds) * commands.size());
  for (int round = 0; round < warmup + rounds; ++round) {
    for (std::size_t i = 0; i < commands.size(); ++i) {
      const std::size_t index = (static_cast<std::size_t>(round) + i) % commands.size();
      const Run run = run_once(commands[index], index, actions);
      if (round >= warmup) runs.push_back(run);
    }
  }
  FILE* out = std::fopen(argv[4], "w");
  if (!out) fail(std::string(argv[4]) + ": " + std::strerror(errno));
  for (const Run& run : runs)
    std::fprintf(out, "%s\t%lld\t%lld\t%ld\t%ld\n", commands[run.command].name.c_str(), run.wall_ns, run.cpu_ns,
                 run.peak_kib, run.minor_faults);
  return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace
}  // namespace affinity

int main(int argc, char** argv) { return affinity::measure(argc, argv); }
