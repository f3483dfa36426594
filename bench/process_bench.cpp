// The whole `affinity report` process for a printed report, side by side with
// `cat` reading the same input files to /dev/null; and the report's peak
// memory, from the child's resource usage.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

struct ChildResult {
  int status = -1;
  long peak_kb = 0;
};

// Runs the program with standard output to `out`; no shell in between.
ChildResult run_child(const std::vector<std::string>& args, const char* out = "/dev/null") {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int to = ::open(out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(to, 1);
    dup2(to, 2);
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int wstatus = 0;
  struct rusage usage {};
  wait4(pid, &wstatus, 0, &usage);
  return {WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus), usage.ru_maxrss};
}

std::filesystem::path printed_record() {
  const auto path = bench::scratch_folder() / "process.json";
  bench::write_file(path, bench::printed_sample_record());
  return path;
}

void BM_AffinityProcess(benchmark::State& state) {
  const auto record = printed_record();
  const auto folder = bench::scratch_folder();
  const std::vector<std::string> args = {AFFINITY_EXE, "report", record.string(),
                                         "--textbase", bench::sample_textbase().string(),
                                         "--printer", (folder / "printout").string(),
                                         "--out", (folder / "handed-back.json").string(),
                                         "--keys", "", "--today", "06-15-2026"};
  long peak_kb = 0;
  for (auto _ : state) {
    const ChildResult child = run_child(args);
    if (child.status != 0) {
      state.SkipWithError("affinity report failed");
      return;
    }
    peak_kb = std::max(peak_kb, child.peak_kb);
  }
  const double input_kb = static_cast<double>(bench::input_bytes(record)) / 1024.0;
  state.counters["peak_rss_kb"] = static_cast<double>(peak_kb);
  state.counters["input_kb"] = input_kb;
  // The limit: twice the record and text base files plus 4 MB.
  state.counters["peak_limit_kb"] = 2.0 * (input_kb + 4096.0);
}
BENCHMARK(BM_AffinityProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CatInputs(benchmark::State& state) {
  const auto record = printed_record();
  std::vector<std::string> args = {"cat", record.string()};
  for (const auto& entry : std::filesystem::directory_iterator(bench::sample_textbase()))
    args.push_back(entry.path().string());
  for (auto _ : state) {
    if (run_child(args).status != 0) {
      state.SkipWithError("cat failed");
      return;
    }
  }
}
BENCHMARK(BM_CatInputs)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
