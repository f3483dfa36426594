// Many report requests at once to the report service (`affinity serve` on a
// free port of the loopback, curl as the client, on many connections): each
// answer is the one the same request gets alone. Built under ThreadSanitizer
// too (the "tsan" preset): there the server's own threads are instrumented,
// a data race among them ends the server, and the requests after it fail.
#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/program.h"
#include "support/serve_client.h"

namespace affinity {
namespace {

using testing_support::kToday;
using testing_support::read_file;
using testing_support::TempDir;
using Json = nlohmann::ordered_json;

constexpr std::array<const char*, 3> kFormats = {"html", "pdf", "raw"};
constexpr int kRecords = 4;
constexpr int kRequests = 1000;

// The printed sample record with record `n`'s names and birth dates (their
// ages, and so their chapters, differ).
std::string record_file(const TempDir& dir, int n) {
  static constexpr std::array<std::array<const char*, 4>, kRecords> kPersons = {{
      {"MARGARET", "BEN", "03-10-1972", "11-02-1970"},
      {"ANNA", "JOSEPH", "07-21-1948", "01-30-1951"},
      {"LUCIA", "TOM", "12-01-1990", "05-17-1989"},
      {"BEN", "ANNA", "09-09-1960", "02-28-1985"},
  }};
  const auto& persons = kPersons[static_cast<std::size_t>(n)];
  const Json changes = {{"output_device", "P"},
                        {"report_names", {persons[0], persons[1]}},
                        {"birth_dates", {persons[2], persons[3]}}};
  return testing_support::sample_record_with(dir, changes, "record" + std::to_string(n) + ".json");
}

std::string report_path(int format) {
  return "/v1/report?today=" + std::string(kToday) + "&format=" + kFormats[static_cast<std::size_t>(format)];
}

TEST(ManyRequests, ConcurrentReportsEqualSerialOnes) {
  TempDir dir;
  testing_support::Server server({"--threads", "8"});
  ASSERT_NE(0, server.port());
  std::vector<std::string> records;
  std::vector<std::string> alone;  // record 0 in each format, then record 1 ...
  for (int n = 0; n < kRecords; ++n) {
    records.push_back(record_file(dir, n));
    for (int format = 0; format < 3; ++format) {
      const testing_support::Http answer = testing_support::post(server, report_path(format), records.back());
      ASSERT_EQ(200, answer.status) << answer.body;
      alone.push_back(answer.body);
    }
  }
  ASSERT_NE(alone[0], alone[3]) << "the records give different reports";

  // One curl, its transfers side by side: request i posts record i % 4 for
  // format i / 4 % 3, one operation (--next) for each record's requests.
  std::vector<std::string> args{"--parallel", "--parallel-max", "48"};
  for (int n = 0; n < kRecords; ++n) {
    if (n > 0) args.push_back("--next");
    for (const char* arg :
         {"-s", "-S", "--max-time", "120", "-w", "%{http_code}\n", "-H", "Content-Type: application/json"})
      args.push_back(arg);
    args.push_back("--data-binary");
    args.push_back("@" + records[static_cast<std::size_t>(n)]);
    for (int i = n; i < kRequests; i += kRecords) {
      args.push_back("-o");
      args.push_back((dir / ("answer" + std::to_string(i))).string());
      args.push_back(server.url(report_path(i / kRecords % 3)));
    }
  }
  const testing_support::ProgramResult result = testing_support::run_program("curl", args);
  ASSERT_EQ(0, result.status) << result.err << server.log();
  EXPECT_EQ(kRequests, testing_support::count_lines(result.out));
  EXPECT_EQ(std::string::npos, result.out.find_first_not_of("200\n")) << "every answer is 200";
  int differing = 0;
  for (int i = 0; i < kRequests; ++i)
    if (read_file(dir / ("answer" + std::to_string(i))) != alone[static_cast<std::size_t>(i % kRecords * 3 + i / kRecords % 3)])
      ++differing;
  EXPECT_EQ(0, differing);
  // 12 alone, then 1000 at once: 4 + 332 PDFs.
  const std::string metrics = testing_support::curl(server, "/metrics").body;
  EXPECT_NE(std::string::npos, metrics.find("affinity_reports_total{format=\"pdf\"} 336\n")) << metrics;

  server.signal(SIGTERM);
  EXPECT_EQ(0, server.wait()) << server.log();
  EXPECT_EQ(std::string::npos, server.log().find("ThreadSanitizer")) << server.log();
}

// Printout PDFs are drawn on every thread at once with the process's font
// face, booklets one at a time between them. Documents of many layouts (each
// page length and paper its own type size, so its own scaled font in cairo's
// caches) on 15 threads, many times over: every answer comes (curl's bound
// per request is generous, so a server stuck in a lock fails the test rather
// than holding it) and is the bytes the same request gets alone.
TEST(ManyRequests, PdfsOfManyLayoutsOnFifteenThreads) {
  constexpr int kPageLengths = 40;  // 66, 72, ... 300 lines a sheet
  static constexpr std::array<const char*, 5> kKinds = {"pdf&paper=a4", "pdf&paper=letter", "pdf&paper=legal",
                                                 "pdf&paper=a5", "book&paper=a4"};
  constexpr int kEach = 2; // requests of every record and kind
  TempDir dir;
  testing_support::Server server({"--threads", "15"});
  ASSERT_NE(0, server.port());
  auto path = [](std::size_t kind) {
    return "/v1/report?today=" + std::string(kToday) + "&format=" + kKinds[kind];
  };
  std::vector<std::string> records;
  std::vector<std::string> alone;  // record 0 of each kind, then record 1 ...
  for (int page_length = 66; page_length < 66 + 6 * kPageLengths; page_length += 6) {
    const Json changes = {{"output_device", "P"}, {"page_length", std::to_string(page_length)}};
    records.push_back(testing_support::sample_record_with(dir, changes, "record" + std::to_string(page_length) + ".json"));
    for (std::size_t kind = 0; kind < kKinds.size(); ++kind) {
      const testing_support::Http answer = testing_support::post(server, path(kind), records.back());
      ASSERT_EQ(200, answer.status) << answer.body;
      alone.push_back(answer.body);
    }
  }
  ASSERT_NE(alone[0], alone[kKinds.size()]) << "the page lengths give different layouts";
  ASSERT_NE(alone[0], alone[1]) << "the papers give different layouts";

  std::vector<std::string> args{"--parallel", "--parallel-max", "45"};
  for (std::size_t n = 0; n < records.size(); ++n) {
    if (n > 0) args.push_back("--next");
    for (const char* arg :
         {"-s", "-S", "--max-time", "300", "-w", "%{http_code}\n", "-H", "Content-Type: application/json"})
      args.push_back(arg);
    args.push_back("--data-binary");
    args.push_back("@" + records[n]);
    for (int i = 0; i < kEach; ++i) {
      for (std::size_t kind = 0; kind < kKinds.size(); ++kind) {
        args.push_back("-o");
        args.push_back((dir / ("answer" + std::to_string(n) + "-" + std::to_string(kind) + "-" + std::to_string(i))).string());
        args.push_back(server.url(path(kind)));
      }
    }
  }
  const testing_support::ProgramResult result = testing_support::run_program("curl", args);
  ASSERT_EQ(0, result.status) << result.err << server.log();
  const int requests = static_cast<int>(records.size() * kKinds.size()) * kEach;
  EXPECT_EQ(requests, testing_support::count_lines(result.out));
  EXPECT_EQ(std::string::npos, result.out.find_first_not_of("200\n")) << "every answer is 200";
  int differing = 0;
  for (std::size_t n = 0; n < records.size(); ++n)
    for (std::size_t kind = 0; kind < kKinds.size(); ++kind)
      for (int i = 0; i < kEach; ++i)
        if (read_file(dir / ("answer" + std::to_string(n) + "-" + std::to_string(kind) + "-" + std::to_string(i))) !=
            alone[n * kKinds.size() + kind])
          ++differing;
  EXPECT_EQ(0, differing);

  server.signal(SIGTERM);
  EXPECT_EQ(0, server.wait()) << server.log();
  EXPECT_EQ(std::string::npos, server.log().find("ThreadSanitizer")) << server.log();
}

}  // namespace
}  // namespace affinity
