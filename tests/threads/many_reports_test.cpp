// Many reports at once in one process, as a service renders them: each of 8
// threads runs 50 reports of different records, headless on the screen, to a
// raw printer, to a PDF file and to a web page, half of them on one text base
// folder loaded for all (some of those with a dictionary of the record's
// own), and every output (the screen log, the printout, the file, the record
// handed back) is the one the same report gives when it runs alone, reading
// the folder itself. Built under ThreadSanitizer too (the "tsan"
// preset), where a data race between the runs fails the test.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "affinity/affinity.h"
#include "printing/printing.h"
#include "support/on_threads.h"
#include "support/print_request.h"
#include "support/program.h"

namespace affinity {
namespace {

using testing_support::read_file;
using testing_support::TempDir;
using Json = nlohmann::ordered_json;

using testing_support::kToday;
constexpr int kThreads = 8;
constexpr int kReportsEach = 50;

enum class Target { kScreen, kRaw, kPdf, kHtml };

// The sample record with report number `n`'s names and birth dates: most
// records differ in their ages, and so in their chapters' passages.
std::string record_text(int n) {
  static constexpr std::array<const char*, 6> kNames = {"MARGARET", "BEN", "ANNA", "JOSEPH", "LUCIA", "TOM"};
  Json record = Json::parse(read_file(testing_support::sample_record()));
  record["report_names"] = {kNames[static_cast<std::size_t>(n) % kNames.size()],
                            kNames[static_cast<std::size_t>(n / 6 + 1) % kNames.size()]};
  char first[32];
  char second[32];
  std::snprintf(first, sizeof first, "%02d-%02d-%04d", 1 + n % 12, 1 + n % 28, 1930 + n % 70);
  std::snprintf(second, sizeof second, "%02d-%02d-%04d", 1 + (n * 7) % 12, 1 + (n * 5) % 28, 1940 + (n * 3) % 60);
  record["birth_dates"] = {first, second};
  return record.dump(2) + "\n";
}

struct Outputs {
  std::string screen;   // the screen log
  std::string printed;  // the raw printout, the PDF file or the web page
  std::string record;   // the record handed back
};

// One report, as a caller in a service would run it, reading the folder
// itself or taking `folder`; `name` keeps its files apart from every other
// report's. Every fifth record has its own word dictionary, WORDS.TXT's
// entries.
Outputs run_one(const std::filesystem::path& dir, int n, const std::string& name, bool end_signals,
                const std::shared_ptr<const TextBaseFolder>& folder = nullptr) {
  const Target target = static_cast<Target>(n % 4);
  std::string text = record_text(n);
  if (n % 5 == 0) {
    static const Json words = testing_support::words_of(testing_support::sample_textbase() / "WORDS.TXT");
    Json record = Json::parse(text);
    record["word_dictionary"] = words;
    text = record.dump(2) + "\n";
  }
  RecordDocument document = RecordDocument::parse(text, "record " + std::to_string(n));
  document.record().output_device = target == Target::kScreen ? "S" : "P";
  const std::filesystem::path screen_log = dir / (name + ".log");
  const std::filesystem::path printed = dir / (name + (target == Target::kPdf ? ".pdf" : ".html"));

  KeyScriptConsole keys(target == Target::kScreen ? "PGDN PGDN PGDN PGDN END" : "");
  ScreenLogConsole console(keys, screen_log);
  std::string raw;
  struct Sink : PrinterSink {
    std::string& bytes;
    explicit Sink(std::string& into) : bytes(into) {}
    void write(std::string_view more) override { bytes.append(more); }
  } sink(raw);
  RawPrinter raw_printer(sink);
  std::unique_ptr<printing::PrintJob> job;
  if (target == Target::kPdf || target == Target::kHtml) {
    job = printing::open_print_job(testing_support::file_print_request(
        printed, target == Target::kPdf ? printing::PrintFormat::kPdf : printing::PrintFormat::kHtml));
  }

  ReportOptions options;
  options.textbase_dir = testing_support::sample_textbase();
  options.textbase = folder;
  options.today = kToday;
  options.console = &console;
  if (end_signals) options.end_signals = EndSignals::kAlways;
  if (target == Target::kRaw) options.printer = &raw_printer;
  if (job) options.printer = &job->printer();
  run_report(document, options);
  if (job) job->finish();

  Outputs out;
  out.screen = read_file(screen_log);
  out.printed = job ? read_file(printed) : raw;
  out.record = document.to_json();
  return out;
}

TEST(ManyReports, EightThreadsGiveEachReportTheOutputsItGivesAlone) {
  TempDir dir;
  constexpr int kRecords = kThreads * kReportsEach;
  std::vector<Outputs> alone(kRecords);
  for (int n = 0; n < kRecords; ++n) alone[static_cast<std::size_t>(n)] = run_one(dir.path(), n, "alone-" + std::to_string(n), false);

  const std::shared_ptr<const TextBaseFolder> folder = TextBaseFolder::load(testing_support::sample_textbase());
  std::vector<Outputs> together(kRecords);
  const std::vector<std::string> failures = testing_support::on_threads(kThreads, [&](int t) {
    // Thread t runs records t, t + 8, ...: the four targets side by side,
    // every other report of each thread on the folder loaded for all.
    for (int i = 0; i < kReportsEach; ++i) {
      const int n = t + i * kThreads;
      together[static_cast<std::size_t>(n)] = run_one(dir.path(), n, "together-" + std::to_string(n), i % 2 == 1,
                                                      (i + t) % 2 == 0 ? folder : nullptr);
    }
  });

  for (int t = 0; t < kThreads; ++t) EXPECT_EQ("", failures[static_cast<std::size_t>(t)]) << "thread " << t;
  int different_printouts = 0;
  for (int n = 0; n < kRecords; ++n) {
    const Outputs& want = alone[static_cast<std::size_t>(n)];
    const Outputs& got = together[static_cast<std::size_t>(n)];
    ASSERT_FALSE(want.screen.empty()) << "report " << n;
    EXPECT_EQ(want.screen, got.screen) << "report " << n << ": the screen log";
    EXPECT_EQ(want.printed, got.printed) << "report " << n << ": the printout";
    EXPECT_EQ(want.record, got.record) << "report " << n << ": the record";
    if (n >= 4 && want.printed != alone[static_cast<std::size_t>(n - 4)].printed) ++different_printouts;
  }
  // The records differ, and so do their reports (a test of outputs that are
  // all alike would not see one run's text in another's).
  EXPECT_GT(different_printouts, kRecords / 2);
}

}  // namespace
}  // namespace affinity
