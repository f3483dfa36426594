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

namespace affinity {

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

// `affinity report` of the printed sample with its printout to `printout`.
std::vector<std::string> report_args(const char* program, const std::string& printout) {
  const auto folder = bench::scratch_folder();
  return {program, "report", printed_record().string(),
          "--textbase", bench::sample_textbase().string(),
          "--printer", (folder / printout).string(),
          "--out", (folder / "handed-back.json").string(),
          "--keys", "", "--today", "06-15-2026"};
}

void BM_AffinityProcess(benchmark::State& state) {
  const auto record = printed_record();
  const std::vector<std::string> args = report_args(AFFINITY_EXE, "printout");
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

// Runs the command for every iteration; a failure ends the benchmark.
void run_each_time(benchmark::State& state, const std::vector<std::string>& args, const char* what) {
  for (auto _ : state) {
    if (run_child(args).status != 0) {
      state.SkipWithError(what);
      return;
    }
  }
}

// The same report as a PDF file: the static program sets up fontconfig,
// finds the font and renders the pages with cairo.
void BM_AffinityProcessPdf(benchmark::State& state) {
  run_each_time(state, report_args(AFFINITY_EXE, "printout.pdf"), "affinity report to PDF failed");
}
BENCHMARK(BM_AffinityProcessPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

// The raw printout by affinity-print, the dynamic program with libcups: what
// loading cairo, fontconfig and libcups would add to a run that uses none of
// them.
void BM_AffinityPrintProcessRaw(benchmark::State& state) {
  run_each_time(state, report_args(AFFINITY_PRINT_EXE, "printout"), "affinity-print report failed");
}
BENCHMARK(BM_AffinityPrintProcessRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a user would otherwise do with the raw printout: turn it into PDF
// with the common tools (the printout of BM_AffinityProcess, made first).
void BM_RawPrintoutToPdfByTools(benchmark::State& state, const char* pipeline) {
  const auto folder = bench::scratch_folder();
  if (run_child(report_args(AFFINITY_EXE, "printout")).status != 0) {
    state.SkipWithError("affinity report failed");
    return;
  }
  std::string command = pipeline;
  for (std::size_t at = command.find("IN"); at != std::string::npos; at = command.find("IN"))
    command.replace(at, 2, (folder / "printout").string());
  for (std::size_t at = command.find("OUT"); at != std::string::npos; at = command.find("OUT"))
    command.replace(at, 3, (folder / "tools.pdf").string());
  run_each_time(state, {"sh", "-c", command}, "the tools failed (installed? apt-get install paps ghostscript enscript)");
}
BENCHMARK_CAPTURE(BM_RawPrintoutToPdfByTools, iconv_paps_ps2pdf,
                  "iconv -f CP437 -t UTF-8 IN | paps | ps2pdf - OUT")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RawPrintoutToPdfByTools, enscript_ps2pdf,
                  "iconv -f CP437 -t LATIN1//TRANSLIT IN | enscript -q -B -X latin1 -o - | ps2pdf - OUT")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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

}  // namespace affinity
