// Runs the benchmarks, then the ratios the performance targets are stated in,
// from the figures of this one run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace affinity {

namespace {

// The console output as usual, and each benchmark's seconds per iteration kept.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  RecordingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred) continue;
      const std::string name = run.benchmark_name();
      real_[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
      cpu_[name] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
      for (const auto& [counter, value] : run.counters) counters_[name + ":" + counter] = value.value;
    }
  }

  void print_ratios() const {
    std::printf("\nTargets (ratios from this run):\n");
    // Processes by wall-clock time (the parent's CPU time does not hold the
    // child's); the in-process work by CPU time, which other load on the
    // machine disturbs less.
    ratio("whole process / cat of its inputs (wall clock)", real_, "BM_AffinityProcess/real_time",
          "BM_CatInputs/real_time", 2.0);
    ratio("in-process printed report / reading inputs and writing output (CPU)", cpu_, "BM_PrintedReport",
          "BM_ReadInputsWriteOutput", 3.0);
    ratio("the report to PDF / the same report printed raw (wall clock)", real_, "BM_AffinityProcessPdf/real_time",
          "BM_AffinityProcess/real_time", 5.0);
    const auto peak = counters_.find("BM_AffinityProcess/real_time:peak_rss_kb");
    const auto limit = counters_.find("BM_AffinityProcess/real_time:peak_limit_kb");
    if (peak != counters_.end() && limit != counters_.end()) {
      std::printf("  %-72s %8.0f KB of %.0f KB: %s\n", "peak memory of the process", peak->second, limit->second,
                  peak->second <= limit->second ? "met" : "NOT met");
    }
  }

 private:
  static void ratio(const char* what, const std::map<std::string, double>& seconds, const std::string& measured,
                    const std::string& floor, double target) {
    const auto m = seconds.find(measured);
    const auto f = seconds.find(floor);
    if (m == seconds.end() || f == seconds.end() || f->second <= 0) return;
    const double value = m->second / f->second;
    std::printf("  %-72s %8.2f (target %.0f): %s\n", what, value, target, value <= target ? "met" : "NOT met");
  }

  std::map<std::string, double> real_;  // seconds per iteration, wall clock
  std::map<std::string, double> cpu_;   // seconds per iteration, CPU
  std::map<std::string, double> counters_;
};

}  // namespace

}  // namespace affinity

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  affinity::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
