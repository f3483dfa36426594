// The report service as a site calls it: the real server (`affinity serve`)
// on a free port of the loopback, and curl or a plain socket as the client.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/program.h"
#include "support/serve_client.h"

namespace affinity {
namespace {

using testing_support::curl;
using testing_support::Http;
using testing_support::kToday;
using testing_support::post;
using testing_support::read_file;
using testing_support::run_affinity;
using testing_support::run_program;
using testing_support::sample_record_with;
using testing_support::sample_textbase;
using testing_support::Server;
using testing_support::TempDir;
using testing_support::write_file;
using Json = nlohmann::ordered_json;

// kToday at midnight UTC: the PDF's creation time the service gives a
// report of that date.
constexpr const char* kTodayEpoch = "SOURCE_DATE_EPOCH=1781481600";

std::string detail_of(const Http& answer) {
  EXPECT_EQ("application/problem+json", answer.content_type) << answer.body;
  return Json::parse(answer.body).at("detail").get<std::string>();
}

// A plain connection to the server, for what curl does not do: a request
// sent in pieces, or never finished.
class Socket {
 public:
  explicit Socket(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Socket() { ::close(fd_); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  bool connected() const { return connected_; }
  bool send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Everything until the server closes the connection or `bound` passes
  // without a byte; nothing when none came.
  std::string receive(std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    std::string out;
    char buffer[65536];
    for (;;) {
      pollfd wait{fd_, POLLIN, 0};
      if (::poll(&wait, 1, static_cast<int>(bound.count())) <= 0) break;
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }
  bool closed() const { return closed_; }

 private:
  int fd_;
  bool connected_ = false;
  bool closed_ = false;
};

// The sample record printed ("P"), as the program's printout comparisons take it.
std::string printed_record(const TempDir& dir) { return sample_record_with(dir, {{"output_device", "P"}}, "p.json"); }

TEST(Serve, HealthVersionAndMetricsAnswer) {
  Server server;
  const Http health = curl(server, "/healthz");
  EXPECT_EQ(200, health.status);
  EXPECT_EQ("ok\n", health.body);
  const Http version = curl(server, "/version");
  EXPECT_EQ(200, version.status);
  EXPECT_EQ(run_affinity({"--version"}).out, version.body);
  EXPECT_EQ(404, curl(server, "/nothing").status);

  const Http metrics = curl(server, "/metrics");
  EXPECT_EQ(200, metrics.status);
  EXPECT_NE(std::string::npos, metrics.body.find("affinity_http_requests_total{route=\"/healthz\",status=\"200\"} 1\n"))
      << metrics.body;
  EXPECT_NE(std::string::npos, metrics.body.find("affinity_http_requests_total{route=\"other\",status=\"404\"} 1\n"));
  EXPECT_NE(std::string::npos, metrics.body.find("affinity_http_request_duration_seconds_count 3\n"));
  EXPECT_NE(std::string::npos, metrics.body.find("affinity_http_requests_in_flight 1\n"));  // this one

  // One access line per request, with its status.
  const std::string log = server.log();
  EXPECT_NE(std::string::npos, log.find("method=GET path=\"/healthz\" status=200 bytes=3 ")) << log;
  EXPECT_NE(std::string::npos, log.find("method=GET path=\"/nothing\" status=404 ")) << log;
}

// Each format of the report, and the record handed back, byte for byte as
// the program gives them for the same record and date.
TEST(Serve, ReportFormatsAreTheProgramsOwnBytes) {
  TempDir dir;
  const std::string record = printed_record(dir);
  Server server;
  struct Case {
    std::string file;                 // --printer
    std::vector<std::string> request;  // curl's arguments
    std::string query;
    std::string content_type;
    std::vector<std::string> program = {};  // more of the program's arguments
  };
  const std::vector<Case> cases{
      {"x.html", {}, "", "text/html; charset=utf-8"},
      {"x.html", {"-H", "Accept: application/pdf;q=0.5, text/html"}, "", "text/html; charset=utf-8"},
      {"x.pdf", {"-H", "Accept: application/pdf"}, "", "application/pdf"},
      {"x.pdf", {}, "&format=pdf", "application/pdf"},
      {"x.txt", {}, "&format=raw", "application/vnd.affinity.printout"},
      {"x.txt", {"-H", "Accept: application/vnd.affinity.printout"}, "", "application/vnd.affinity.printout"},
      {"book.pdf", {}, "&format=book", "application/vnd.affinity.book+pdf", {"--printer-format", "book"}},
      {"book.pdf", {"-H", "Accept: application/vnd.affinity.book+pdf"}, "", "application/vnd.affinity.book+pdf",
       {"--printer-format", "book"}},
      // A language and the explanation, as --lang and --with-explanation give them.
      {"book.pdf", {}, "&format=book&explanation=1&lang=de", "application/vnd.affinity.book+pdf",
       {"--printer-format", "book", "--with-explanation", "--lang", "de"}},
      {"x.pdf", {}, "&format=pdf&lang=de", "application/pdf", {"--lang", "de"}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.file + each.query);
    std::vector<std::string> args{"report", record, "--printer", (dir / each.file).string(), "--keys", "",
                                  "--today", kToday, "--out", (dir / "back.json").string()};
    args.insert(args.end(), each.program.begin(), each.program.end());
    const auto program = run_affinity(args, {kTodayEpoch});
    ASSERT_EQ(0, program.status) << program.err;
    const Http answer = post(server, std::string("/v1/report?today=") + kToday + each.query, record, each.request);
    EXPECT_EQ(200, answer.status) << answer.body;
    EXPECT_EQ(each.content_type, answer.content_type);
    EXPECT_TRUE(read_file(dir / each.file) == answer.body) << "the answer differs from --printer " << each.file;
    EXPECT_NE(std::string::npos, answer.headers.find("ETag: \""));
    EXPECT_NE(std::string::npos, answer.headers.find("Content-Disposition: inline; filename=\"Affinity-"));
  }
  const Http back = post(server, std::string("/v1/record?today=") + kToday, record);
  EXPECT_EQ(200, back.status);
  EXPECT_EQ(read_file(dir / "back.json"), back.body);

  // With the explanation and a language, as --with-explanation --lang give them.
  ASSERT_EQ(0, run_affinity({"report", record, "--printer", (dir / "e.html").string(), "--keys", "", "--today", kToday,
                             "--with-explanation", "--lang", "de", "--out", (dir / "back.json").string()})
                   .status);
  const Http explained = post(server, std::string("/v1/report?explanation=1&lang=de&today=") + kToday, record);
  EXPECT_TRUE(read_file(dir / "e.html") == explained.body);
}

TEST(Serve, ProfileAndExplanationAreTheProgramsJson) {
  TempDir dir;
  const std::string record = sample_record_with(dir, {});
  Server server;
  const Http profile = post(server, std::string("/v1/profile?today=") + kToday, record);
  EXPECT_EQ(200, profile.status);
  EXPECT_EQ("application/json", profile.content_type);
  EXPECT_EQ(run_affinity({"profile", record, "--today", kToday}).out, profile.body);
  const Http explanation = post(server, std::string("/v1/explain?today=") + kToday, record);
  EXPECT_EQ(200, explanation.status);
  EXPECT_EQ(run_affinity({"explain", record, "--json", "--today", kToday, "--textbase", sample_textbase().string()}).out,
            explanation.body);
}

// A bad record is refused with the program's own message, the record named
// "record" instead of a file; the server serves on.
TEST(Serve, BadRecordsGetTheProgramsMessage) {
  TempDir dir;
  Server server;
  const std::vector<Json> changes{{{"page_length", 12}}, {{"person_names", "Ann"}},
                                  {{"number_table", Json::array()}}};
  for (const Json& change : changes) {
    SCOPED_TRACE(change.dump());
    const std::string record = sample_record_with(dir, change, "bad.json");
    const auto program = run_affinity({"profile", record, "--today", kToday});
    ASSERT_EQ(2, program.status);
    std::string message = program.err.substr(std::string("affinity: ").size());
    message.pop_back();  // the line end
    message.replace(0, record.size(), "record");
    const Http answer = post(server, std::string("/v1/profile?today=") + kToday, record);
    EXPECT_EQ(400, answer.status);
    EXPECT_EQ(message, detail_of(answer));
    EXPECT_EQ(400, post(server, std::string("/v1/report?today=") + kToday, record).status);
  }
  write_file(dir / "not.json", "{\"page_length\": ");
  const Http truncated = post(server, "/v1/report", (dir / "not.json").string());
  EXPECT_EQ(400, truncated.status);
  EXPECT_EQ(0U, detail_of(truncated).find("record: ")) << truncated.body;
  EXPECT_EQ(200, curl(server, "/healthz").status);
}

// Every refusal of the request itself, as a problem with its status.
TEST(Serve, RefusalsHaveTheirStatus) {
  TempDir dir;
  const std::string record = printed_record(dir);
  write_file(dir / "big.json", std::string(70000, ' ') + "{}");
  Server server;
  struct Case {
    std::string name;
    std::string path;
    std::vector<std::string> args;
    int status;
  };
  const std::vector<Case> cases{
      {"unknown route", "/v2/report", {}, 404},
      {"wrong method", "/v1/report", {}, 405},
      {"wrong method for GET", "/healthz", {"-X", "DELETE"}, 405},
      {"format it cannot give", "/v1/report",
       {"-H", "Accept: image/png", "-H", "Content-Type: application/json", "--data-binary", "@" + record}, 406},
      {"the explanation in the printout PDF", "/v1/report?format=pdf&explanation=1",
       {"-H", "Content-Type: application/json", "--data-binary", "@" + record}, 400},
      {"a language for the raw printout", "/v1/report?format=raw&lang=de",
       {"-H", "Content-Type: application/json", "--data-binary", "@" + record}, 400},
      {"not JSON", "/v1/report", {"-H", "Content-Type: text/plain", "--data-binary", "@" + record}, 415},
      {"unknown query", "/v1/report?colour=red", {"-H", "Content-Type: application/json", "--data-binary", "@" + record}, 400},
      {"bad format", "/v1/report?format=docx", {"-H", "Content-Type: application/json", "--data-binary", "@" + record}, 400},
      {"bad date", "/v1/report?today=2026-06-15", {"-H", "Content-Type: application/json", "--data-binary", "@" + record}, 400},
      {"too large", "/v1/report", {"-H", "Content-Type: application/json", "--data-binary", "@" + (dir / "big.json").string()}, 413},
      {"too large, chunked", "/v1/report",
       {"-H", "Content-Type: application/json", "-H", "Transfer-Encoding: chunked", "--data-binary",
        "@" + (dir / "big.json").string()}, 413},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    const Http answer = curl(server, each.path, each.args);
    EXPECT_EQ(each.status, answer.status) << answer.body;
    EXPECT_FALSE(detail_of(answer).empty());
    EXPECT_EQ(std::string::npos, answer.body.find(sample_textbase().string()));
  }
  EXPECT_NE(std::string::npos, curl(server, "/v1/report").headers.find("Allow: POST"));
  // Headers beyond --max-header: the HTTP library's own answer.
  EXPECT_EQ(431, curl(server, "/healthz", {"-H", "X-Big: " + std::string(20000, 'a')}).status);
  EXPECT_EQ(200, curl(server, "/healthz").status);
}

// The JSON parsing test suite's texts, each as a body and as the value of a
// caller's member in the sample record: each gets its answer, 200 for a
// record that reads (every text the suite says must parse, as a member), else
// 400 (413 beyond the body limit); the server serves on.
TEST(Serve, TheJsonSuiteTextsGetAnAnswerEach) {
  TempDir dir;
  const auto written = run_program("node", {std::string(AFFINITY_SOURCE_DIR) + "/tests/record/json_suite_files.mjs",
                                            (dir / "suite").string()});
  ASSERT_EQ(0, written.status) << written.err;
  const std::string sample = read_file(testing_support::sample_record());
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "suite")) {
    const std::string name = entry.path().filename().string();
    names.push_back(name);
    write_file(dir / ("member-" + name),
               "{\n  \"caller_json\": " + read_file(entry.path()) + "," + sample.substr(sample.find('\n')));
  }
  std::sort(names.begin(), names.end());
  Server server;
  std::vector<std::string> args;
  for (const std::string& name : names) {
    for (const std::string& file : {(dir / "suite" / name).string(), (dir / ("member-" + name)).string()}) {
      if (!args.empty()) args.push_back("--next");
      for (const std::string& arg : {std::string("-s"), std::string("-o"), std::string("/dev/null"), std::string("-w"),
                                     "%{http_code} " + std::filesystem::path(file).filename().string() + "\n",
                                     std::string("-H"), std::string("Content-Type: application/json"),
                                     std::string("--data-binary"), "@" + file,
                                     server.url(std::string("/v1/record?today=") + kToday)}) {
        args.push_back(arg);
      }
    }
  }
  const testing_support::ProgramResult result = run_program("curl", args);
  EXPECT_EQ(0, result.status) << result.err;
  EXPECT_EQ(static_cast<int>(2 * names.size()), testing_support::count_lines(result.out));
  std::size_t start = 0;
  while (start < result.out.size()) {
    const std::size_t end = result.out.find('\n', start);
    const std::string line = result.out.substr(start, end - start);
    start = end + 1;
    const std::string status = line.substr(0, 3);
    // A text beyond --max-body is 413.
    EXPECT_TRUE(status == "200" || status == "400" || status == "413") << line;
    if (line.find(" member-y_") != std::string::npos) {
      EXPECT_EQ("200", status) << line;
    } else if (line.find(" member-n_") != std::string::npos) {
      EXPECT_NE("200", status) << line;
    }
  }
  EXPECT_EQ(200, curl(server, "/healthz").status);
}

// Two requests in one write, the second after a chunked body: both answered
// on the one connection.
TEST(Serve, PipelinedRequestsAreAnsweredInOrder) {
  Server server;
  Socket client(server.port());
  ASSERT_TRUE(client.connected());
  ASSERT_TRUE(client.send(
      "POST /v1/profile HTTP/1.1\r\nHost: a\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
      "3\r\n[1,\r\n2\r\n2]\r\n0\r\n\r\n"
      "GET /healthz HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n"));
  const std::string answers = client.receive();
  const std::size_t first = answers.find("HTTP/1.1 400 ");
  const std::size_t second = answers.find("HTTP/1.1 200 ");
  ASSERT_NE(std::string::npos, first) << answers;
  ASSERT_NE(std::string::npos, second) << answers;
  EXPECT_LT(first, second);
  EXPECT_TRUE(answers.ends_with("\r\n\r\nok\n")) << answers;
}

// Beyond the requests it answers at once, the server says 503 at once: one
// request is held open by a body that has not come yet.
TEST(Serve, RequestsBeyondTheLimitGet503AtOnce) {
  Server server({"--max-in-flight", "1"});
  Socket held(server.port());
  ASSERT_TRUE(held.send("POST /v1/profile HTTP/1.1\r\nHost: a\r\nContent-Type: application/json\r\n"
                        "Content-Length: 100\r\n\r\n{"));
  // The held request counts once the server has its headers.
  Http refused;
  for (int look = 0; look < 200; ++look) {
    refused = curl(server, "/healthz");
    if (refused.status == 503) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(503, refused.status);
  EXPECT_NE(std::string::npos, refused.headers.find("Retry-After: 1"));
}

// SIGTERM: the listening socket closes, the request in flight is finished
// and answered whole, and the server ends with status 0.
TEST(Serve, SigtermFinishesTheRequestsInFlight) {
  TempDir dir;
  const std::string body = read_file(sample_record_with(dir, {}));
  Server server;
  Socket held(server.port());
  ASSERT_TRUE(held.send("POST /v1/profile?today=" + std::string(kToday) + " HTTP/1.1\r\nHost: a\r\n"
                        "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\n\r\n" + body.substr(0, 10)));
  // Once the server has the headers the request is in flight (with the
  // metrics' own request, two).
  for (int look = 0; look < 200; ++look) {
    if (curl(server, "/metrics").body.find("affinity_http_requests_in_flight 2\n") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  server.signal(SIGTERM);
  for (int look = 0; look < 200 && server.log().find("stopping") == std::string::npos; ++look)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(Socket(server.port()).connected());
  ASSERT_TRUE(held.send(body.substr(10)));
  const std::string answer = held.receive();
  EXPECT_EQ(0U, answer.find("HTTP/1.1 200 OK\r\n")) << answer;
  EXPECT_TRUE(answer.ends_with(run_affinity({"profile", (dir / "record.json").string(), "--today", kToday}).out));
  EXPECT_EQ(0, server.wait());
  EXPECT_NE(std::string::npos, server.log().find("\nstopped\n")) << server.log();
}

// Connections that send their request a byte at a time hold no thread: the
// health check and a report are answered while they are all open.
TEST(Serve, SlowClientsDoNotHoldOthersUp) {
  TempDir dir;
  const std::string record = printed_record(dir);
  Server server({"--threads", "2"});
  std::vector<std::unique_ptr<Socket>> slow;
  for (int i = 0; i < 200; ++i) {
    slow.push_back(std::make_unique<Socket>(server.port()));
    ASSERT_TRUE(slow.back()->connected());
  }
  const std::string request = "GET /healthz HTTP/1.1\r\nHost: a\r\n";
  for (std::size_t i = 0; i < 4; ++i) {
    for (auto& each : slow) ASSERT_TRUE(each->send(request.substr(i, 1)));
    EXPECT_EQ(200, curl(server, "/healthz", {"--max-time", "5"}).status);
    EXPECT_EQ(200, post(server, std::string("/v1/report?today=") + kToday, record, {"--max-time", "5"}).status);
  }
  // Still open, all of them, and unanswered: the answers came while they were.
  for (auto& each : slow) {
    EXPECT_TRUE(each->receive(std::chrono::milliseconds(0)).empty());
    EXPECT_FALSE(each->closed());
  }
}

// A connection slower than the read deadline is closed unanswered, though it
// sends a byte more often than the idle timeout.
TEST(Serve, ReadDeadlineClosesASlowRequest) {
  Server server({"--read-timeout", "1", "--idle-timeout", "30"});
  Socket slow(server.port());
  const std::string request = "GET /healthz HTTP/1.1\r\nHost: a\r\n";
  std::string answer;
  for (std::size_t i = 0; i < request.size() && !slow.closed(); ++i) {
    slow.send(request.substr(i, 1));
    answer += slow.receive(std::chrono::milliseconds(300));
  }
  EXPECT_TRUE(slow.closed());
  EXPECT_EQ("", answer);
  EXPECT_NE(std::string::npos, curl(server, "/metrics").body.find("affinity_http_rejected_total{cause=\"read_timeout\"} 1\n"));
}

// The last request a connection may carry is answered with "Connection:
// close" and the connection ends; one that sends nothing is closed after the
// idle timeout.
TEST(Serve, ConnectionsEndAtTheirLimits) {
  Server server({"--requests-per-connection", "2", "--idle-timeout", "1"});
  Socket client(server.port());
  const std::string request = "GET /healthz HTTP/1.1\r\nHost: a\r\n\r\n";
  ASSERT_TRUE(client.send(request + request + request));
  const std::string answers = client.receive();
  EXPECT_TRUE(client.closed());
  std::size_t count = 0;
  for (std::size_t at = answers.find("HTTP/1.1 200 OK"); at != std::string::npos; at = answers.find("HTTP/1.1 200 OK", at + 1))
    ++count;
  EXPECT_EQ(2U, count) << answers;
  EXPECT_NE(std::string::npos, answers.find("Connection: close")) << answers;

  Socket idle(server.port());
  ASSERT_TRUE(idle.connected());
  EXPECT_EQ("", idle.receive());
  EXPECT_TRUE(idle.closed());
}

// SIGHUP loads the text base folder again: a folder that fails its check is
// refused and the one loaded before serves on; a sound one is taken.
TEST(Serve, SighupReloadsTheTextBaseOrKeepsTheOldOne) {
  TempDir dir;
  const std::string record = printed_record(dir);
  const std::filesystem::path folder = dir / "textbase";
  std::filesystem::copy(sample_textbase(), folder);
  Server server({"--textbase", folder.string()});
  const std::string path = std::string("/v1/report?format=raw&today=") + kToday;
  const Http before = post(server, path, record);
  ASSERT_EQ(200, before.status);

  const std::string base = read_file(folder / "2P1.NTX");
  write_file(folder / "2P1.NTX", base.substr(0, base.size() / 2));
  const auto wait_for = [&server](const std::string& line) {
    for (int look = 0; look < 500 && server.log().find(line) == std::string::npos; ++look)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return server.log().find(line) != std::string::npos;
  };
  server.signal(SIGHUP);
  EXPECT_TRUE(wait_for("reload refused, the text base in use stays: ")) << server.log();
  EXPECT_EQ(before.body, post(server, path, record).body);

  write_file(folder / "2P1.NTX", base);
  server.signal(SIGHUP);
  EXPECT_TRUE(wait_for("reloaded the text base ")) << server.log();
  EXPECT_EQ(before.body, post(server, path, record).body);
  EXPECT_EQ(200, curl(server, "/healthz").status);
}

TEST(Serve, HelpListsEveryFlag) {
  const auto help = run_affinity({"serve", "--help"});
  EXPECT_EQ(0, help.status);
  for (const char* flag : {"--listen", "--textbase", "--threads", "--max-body", "--max-header", "--max-connections",
                           "--max-connections-per-ip", "--max-in-flight", "--idle-timeout", "--read-timeout",
                           "--requests-per-connection", "--drain-timeout"}) {
    EXPECT_NE(std::string::npos, help.out.find(flag)) << flag;
  }
  const auto bad = run_affinity({"serve", "--listen", "0.0.0.0"});
  EXPECT_EQ(2, bad.status);
  EXPECT_EQ("affinity: --listen 0.0.0.0: expected ADDRESS:PORT, such as 127.0.0.1:8080 or [::1]:8080\n", bad.err);
}

}  // namespace
}  // namespace affinity
