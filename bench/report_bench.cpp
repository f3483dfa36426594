// Whole reports in process: printed to a memory sink, and on the headless
// screen paged to its end; and what the printed report is measured against,
// reading its inputs and writing its output bytes and nothing else.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "affinity/affinity.h"
#include "chapters/chapters.h"
#include "chapters/explanation.h"
#include "bench_support.h"
#include "control/driver.h"
#include "record/record_file.h"
#include "report/run.h"
#include "console/console.h"
#include "console/frame.h"
#include "textbase/check.h"
#include "textbase/dictionary.h"
#include "textbase/text_base.h"

namespace affinity {

namespace {

constexpr const char* kToday = "06-15-2026";

// PGDN at every page prompt, END at the last one.
std::string paging_script() {
  std::string script;
  for (int i = 0; i < 500; ++i) script += "PGDN ";
  return script + "END";
}

// What the program does for a report once it has started: read the record,
// load the dictionary, check the text base (reading its files, once), run the
// report on the bytes checked, render the record. Gives the bytes written
// (printout and record).
std::size_t whole_report(const std::filesystem::path& record_path, const std::string& keys) {
  record::LoadedRecord loaded = record::read_record_file(record_path);
  HandOffRecord& record = loaded.record;
  const auto dir = bench::sample_textbase();
  const textbase::Dictionary dictionary = textbase::load_dictionary(dir / textbase::kDictionaryFileName);
  textbase::TextBaseFiles files;
  if (!textbase::check_folder(dir, chapters::report_bases(), &dictionary, &files).empty())
    throw std::runtime_error("the sample text base is damaged");

  std::string printed;
  StringSink sink(printed);
  RawPrinter printer(sink);
  KeyScriptConsole backend(keys);
  backend.acquire();
  {
    console::Console console(backend);
    textbase::TextBase text_base(files);
    report::RunState run(record, console, text_base, dictionary, record.output_device == "P" ? &printer : nullptr);
    console::draw_frame(console, record.frame_colour, record.text_colour);
    control::drive_report(run, kToday);
  }
  printer.end_pages();
  return printed.size() + record::render_record(loaded, record).size();
}

void BM_PrintedReport(benchmark::State& state) {
  const auto path = bench::scratch_folder() / "printed.json";
  bench::write_file(path, bench::printed_sample_record());
  std::size_t bytes = 0;
  for (auto _ : state) bytes = whole_report(path, "");
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PrintedReport)->Unit(benchmark::kMicrosecond);

// Only the run itself, with the record read, the dictionary loaded and the
// text base's files read.
void BM_PrintedReportRunOnly(benchmark::State& state) {
  const auto path = bench::scratch_folder() / "printed.json";
  bench::write_file(path, bench::printed_sample_record());
  const record::LoadedRecord loaded = record::read_record_file(path);
  const textbase::Dictionary words = textbase::load_dictionary(bench::sample_textbase() / textbase::kDictionaryFileName);
  textbase::TextBaseFiles files;
  textbase::check_folder(bench::sample_textbase(), chapters::report_bases(), &words, &files);
  for (auto _ : state) {
    HandOffRecord record = loaded.record;
    std::string printed;
    StringSink sink(printed);
    RawPrinter printer(sink);
    KeyScriptConsole backend("");
    backend.acquire();
    console::Console console(backend);
    textbase::TextBase text_base(files);
    report::RunState run(record, console, text_base, words, &printer);
    control::drive_report(run, kToday);
    printer.end_pages();
    benchmark::DoNotOptimize(printed.data());
  }
}
BENCHMARK(BM_PrintedReportRunOnly)->Unit(benchmark::kMicrosecond);

void BM_ScreenReport(benchmark::State& state) {
  const std::string keys = paging_script();
  for (auto _ : state) benchmark::DoNotOptimize(whole_report(bench::sample_record(), keys));
}
BENCHMARK(BM_ScreenReport)->Unit(benchmark::kMicrosecond);

// The floor for BM_PrintedReport: read the record and every text base file
// once with plain reads, and write as many bytes as the report writes.
void BM_ReadInputsWriteOutput(benchmark::State& state) {
  const auto path = bench::scratch_folder() / "printed.json";
  bench::write_file(path, bench::printed_sample_record());
  const std::size_t output_size = whole_report(path, "");
  const std::string output(output_size, 'x');
  std::vector<std::filesystem::path> inputs = {path};
  for (const auto& entry : std::filesystem::directory_iterator(bench::sample_textbase())) inputs.push_back(entry.path());
  for (auto _ : state) {
    std::size_t read = 0;
    for (const auto& input : inputs) read += bench::read_file(input).size();
    std::string sink;
    sink.append(output);
    benchmark::DoNotOptimize(sink.data());
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_ReadInputsWriteOutput)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The parts of BM_PrintedReport before the run, one by one.
void BM_CheckTextBaseFolder(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(textbase::check_folder(bench::sample_textbase(), chapters::report_bases(), nullptr));
  }
}
BENCHMARK(BM_CheckTextBaseFolder)->Unit(benchmark::kMicrosecond);

void BM_ReadRecordFile(benchmark::State& state) {
  const auto path = bench::scratch_folder() / "printed.json";
  bench::write_file(path, bench::printed_sample_record());
  for (auto _ : state) benchmark::DoNotOptimize(record::read_record_file(path));
}
BENCHMARK(BM_ReadRecordFile)->Unit(benchmark::kMicrosecond);

// The record handed back after a printed report: the text read, with the
// values the run gave it. Argument 0: the record of BM_ReadRecordFile; 1: the
// sample record as written (samples/record.json, printed).
void BM_RenderRecord(benchmark::State& state) {
  const auto path = bench::scratch_folder() / "render.json";
  std::string text = bench::printed_sample_record();
  if (state.range(0) == 1) {
    text = bench::read_file(bench::sample_record());
    const std::string screen = "\"output_device\": \"S\"";
    text.replace(text.find(screen), screen.size(), "\"output_device\": \"P\"");
  }
  bench::write_file(path, text);
  const record::LoadedRecord loaded = record::read_record_file(path);
  HandOffRecord record = loaded.record;
  const auto dir = bench::sample_textbase();
  const textbase::Dictionary dictionary = textbase::load_dictionary(dir / textbase::kDictionaryFileName);
  textbase::TextBaseFiles files;
  textbase::check_folder(dir, chapters::report_bases(), &dictionary, &files);
  {
    std::string printed;
    StringSink sink(printed);
    RawPrinter printer(sink);
    KeyScriptConsole backend("");
    backend.acquire();
    console::Console console(backend);
    textbase::TextBase text_base(files);
    report::RunState run(record, console, text_base, dictionary, &printer);
    control::drive_report(run, kToday);
  }
  for (auto _ : state) benchmark::DoNotOptimize(record::render_record(loaded, record));
}
BENCHMARK(BM_RenderRecord)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace affinity

namespace affinity {
namespace {

// What it costs to know, before a run, every key the run will look up: the
// chapters run for their keys alone, no text base read.
void BM_ExplainKeys(benchmark::State& state) {
  const auto path = bench::scratch_folder() / "printed.json";
  bench::write_file(path, bench::printed_sample_record());
  const record::LoadedRecord loaded = record::read_record_file(path);
  for (auto _ : state) benchmark::DoNotOptimize(chapters::explain(loaded.record, kToday));
}
BENCHMARK(BM_ExplainKeys)->Unit(benchmark::kMicrosecond);

// The check as the report makes it (the dictionary given), against reading
// the same files alone: the difference is the walk over every passage.
void BM_CheckTextBaseGivenDictionary(benchmark::State& state) {
  const auto dir = bench::sample_textbase();
  const textbase::Dictionary words = textbase::load_dictionary(dir / textbase::kDictionaryFileName);
  for (auto _ : state) {
    textbase::TextBaseFiles files;
    benchmark::DoNotOptimize(textbase::check_folder(dir, chapters::report_bases(), &words, &files));
  }
}
BENCHMARK(BM_CheckTextBaseGivenDictionary)->Unit(benchmark::kMicrosecond);

void BM_ReadTextBaseFiles(benchmark::State& state) {
  const auto dir = bench::sample_textbase();
  for (auto _ : state) {
    for (std::string_view stem : chapters::report_bases()) {
      textbase::BaseFileBytes files;
      std::vector<std::string> faults;
      benchmark::DoNotOptimize(textbase::read_base_files(dir, stem, files, faults));
    }
  }
}
BENCHMARK(BM_ReadTextBaseFiles)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace affinity

namespace affinity {
namespace {

// Reports per second from 1 to 15 threads at once in one process, each
// report run as a caller does (run_report over a record's text, printed to
// the caller's sink): items_per_second is the throughput of all threads
// together. `folder` is the text base loaded for all, or nothing: each
// report reads and checks the folder itself.
void reports_on_threads(benchmark::State& state, const std::shared_ptr<const TextBaseFolder>& folder) {
  static const std::string text = bench::printed_sample_record();
  struct Sink : PrinterSink {
    std::size_t bytes = 0;
    void write(std::string_view more) override { bytes += more.size(); }
  };
  for (auto _ : state) {
    RecordDocument document = RecordDocument::parse(text, "record");
    KeyScriptConsole keys("");
    Sink sink;
    RawPrinter printer(sink);
    ReportOptions options;
    if (folder) {
      options.textbase = folder;
    } else {
      options.textbase_dir = bench::sample_textbase();
    }
    options.today = kToday;
    options.console = &keys;
    options.printer = &printer;
    run_report(document, options);
    benchmark::DoNotOptimize(document.to_json());
    benchmark::DoNotOptimize(sink.bytes);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ReportsOnThreads(benchmark::State& state) { reports_on_threads(state, nullptr); }
BENCHMARK(BM_ReportsOnThreads)->Unit(benchmark::kMicrosecond)->UseRealTime()
    ->Threads(1)->Threads(2)->Threads(4)->Threads(8)->Threads(15);

// The same reports on one text base folder loaded for all
// (ReportOptions::textbase): no report reads or checks the folder.
void BM_ReportsOnThreadsSharedFolder(benchmark::State& state) {
  static const std::shared_ptr<const TextBaseFolder> folder = TextBaseFolder::load(bench::sample_textbase());
  reports_on_threads(state, folder);
}
BENCHMARK(BM_ReportsOnThreadsSharedFolder)->Unit(benchmark::kMicrosecond)->UseRealTime()
    ->Threads(1)->Threads(2)->Threads(4)->Threads(8)->Threads(15);

}  // namespace
}  // namespace affinity
