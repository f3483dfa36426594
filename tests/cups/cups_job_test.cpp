// What goes with a CUPS job (the destination's own options from lpoptions
// and its instances, --copies, --option, --title) and how the run waits on a
// server that does not answer, against a CUPS server started for the test
// (never the system's).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/cups_server.h"
#include "support/pdf_tools.h"
#include "support/print_fixture.h"
#include "support/program.h"

namespace affinity {

namespace {

using namespace print_testing;
using testing_support::CupsServer;

bool holds(const std::vector<std::string>& all, const std::string& word) {
  return std::find(all.begin(), all.end(), word) != all.end();
}

// The document name the server holds for a job, as its sender gave it.
std::string document_name(const CupsServer& server, int job) {
  http_t* http = httpConnect2(server.socket().c_str(), 0, nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
  if (http == nullptr) return "(no connection)";
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  const std::string uri = "ipp://localhost/jobs/" + std::to_string(job);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "document-name-supplied");
  ipp_t* response = cupsDoRequest(http, request, "/");
  ipp_attribute_t* name = response ? ippFindAttribute(response, "document-name-supplied", IPP_TAG_NAME) : nullptr;
  const std::string text = name ? ippGetString(name, 0, nullptr) : "(none)";
  ippDelete(response);
  httpClose(http);
  return text;
}

// The job takes the destination's options as lp sends them (lpoptions for the
// queue; an instance's own line, not its queue's), the command line's over
// them; a raw queue, which declares nothing for sides or media, takes them
// as given, with a warning for each.
TEST(CupsJob, TheDestinationsOptionsGoWithTheJobUnderTheCommandLines) {
  const char* const kLpoptions =
      "Dest cap copies=2 sides=two-sided-long-edge media=a4\n"
      "Dest cap/draft copies=3 media=letter\n";
  const char* const kDefaultIsTheInstance =
      "Dest cap copies=2 sides=two-sided-long-edge media=a4\n"
      "Default cap/draft copies=3 media=letter\n";
  struct Case {
    const char* name;
    const char* lpoptions;
    std::vector<std::string> args;
    const char* sent_to;
    const char* copies;
    std::vector<std::string> options;  // among the job's
    std::vector<std::string> not_options;
    const char* title;
    std::vector<std::string> undeclared = {};  // options the queue declares nothing for: a warning each
  };
  const Case kCases[] = {
      {"the queue's lpoptions",
       kLpoptions,
       {"--printer", "cups:cap"},
       "cups:cap as job cap-1",
       "2",
       {"sides=two-sided-long-edge", "media=a4", "Duplex=DuplexNoTumble", "PageSize=A4"},
       {},
       "Affinity: Margaret and Ben"},
      {"an instance's own line",
       kLpoptions,
       {"--printer", "cups:cap/draft"},
       "cups:cap/draft as job cap-2",
       "3",
       {"media=letter", "PageSize=Letter"},
       {"sides=two-sided-long-edge"},
       "Affinity: Margaret and Ben"},
      {"the command line over the instance's",
       kLpoptions,
       {"--printer", "cups:cap/draft", "--copies", "4", "--option", "media=A4", "--option",
        "sides=two-sided-short-edge", "--title", "Quarterly: Margaret"},
       "cups:cap/draft as job cap-3",
       "4",
       {"media=A4", "sides=two-sided-short-edge", "Duplex=DuplexTumble"},
       {"media=letter"},
       "Quarterly: Margaret"},
      {"lpoptions' default destination",
       kDefaultIsTheInstance,
       {"--printer", "cups"},
       "cups:cap/draft as job cap-4",
       "3",
       {"media=letter"},
       {},
       "Affinity: Margaret and Ben"},
      {"a raw queue",
       kLpoptions,
       {"--printer", "cups:office", "--option", "sides=two-sided-long-edge", "--option", "media=a4", "--option",
        "print-quality=high", "--option", "job-priority=60"},
       "cups:office as job office-5",
       "1",
       {"sides=two-sided-long-edge", "media=a4", "print-quality=5"},
       {},
       "Affinity: Margaret and Ben",
       {"sides", "media", "print-quality"}},
      {"lp's bare NAME and noNAME; the highest priority",
       kLpoptions,
       {"--printer", "cups:office", "--option", "fit-to-page", "--option", "NOcollate", "--option", "nonsense=1",
        "--option", "job-priority=100"},
       "cups:office as job office-6",
       "1",
       {"fit-to-page", "nocollate", "nonsense=1"},
       {"fit-to-page=true", "NOcollate"},
       "Affinity: Margaret and Ben",
       {"fit-to-page", "collate", "nonsense"}},
  };
  CupsServer server({{"cap", true, false, true, testing_support::kDuplexPpd}, {"office"}});
  int job = 0;
  for (const Case& c : kCases) {
    server.write_lpoptions(c.lpoptions);
    TempDir dir;
    const std::string record = sample_record_with(dir, kPrinted);
    const auto r = report(record, c.args, {server.environment(), "LPDEST", "PRINTER"});
    ASSERT_EQ(0, r.status) << c.name << ": " << r.err;
    std::string warned;
    for (const std::string& name : c.undeclared)
      warned += "affinity: warning: cups:office declares nothing for " + name +
                "; the option is sent unchecked, for the server to take or leave\n";
    EXPECT_EQ(warned + "sent 5 pages to " + c.sent_to + "\n", r.err) << c.name;
    const auto captured = server.wait_for_job(++job);
    EXPECT_EQ(c.copies, captured.copies) << c.name;
    const std::vector<std::string> options = captured.option_words();
    for (const std::string& option : c.options)
      EXPECT_TRUE(holds(options, option)) << c.name << ": " << option << " not in " << captured.options;
    for (const std::string& option : c.not_options)
      EXPECT_FALSE(holds(options, option)) << c.name << ": " << option << " in " << captured.options;
    EXPECT_EQ(c.title, captured.title) << c.name;
  }
}

// The job's document is named as lp names the file it prints: the title as a
// file name, .pdf for PDF pages, which go as application/pdf.
TEST(CupsJob, TheDocumentIsNamedAsAFileByTheTitle) {
  struct Case {
    std::vector<std::string> args;
    const char* document_name;
    const char* content_type;
  };
  const Case kCases[] = {
      {{}, "Affinity-Margaret-Ben.pdf", "application/pdf"},
      {{"--printer-format", "raw"}, "Affinity-Margaret-Ben", "application/vnd.cups-raw"},
      {{"--title", "Quarterly: Margaret & Ben's (2027)"}, "Quarterly-Margaret-Ben-s-2027.pdf", "application/pdf"},
      {{"--title", "Zoë / Ben"}, "Zoë-Ben.pdf", "application/pdf"},
      {{"--title", ":::"}, "Affinity.pdf", "application/pdf"},
  };
  CupsServer server({{"office"}});
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  int job = 0;
  for (const Case& c : kCases) {
    std::vector<std::string> args = {"--printer", "cups:office"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = report(record, args, {server.environment()});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(c.content_type, server.wait_for_job(++job).content_type) << c.document_name;
    EXPECT_EQ(c.document_name, document_name(server, job));
  }
  // lp names a file it prints by the file's name.
  testing_support::write_file(dir / "Affinity-Margaret-Ben.pdf", server.wait_for_job(1).document);
  const auto lp = testing_support::run_program("lp", {"-d", "office", (dir / "Affinity-Margaret-Ben.pdf").string()},
                                               {server.environment()});
  ASSERT_EQ(0, lp.status) << lp.err;
  server.wait_for_job(++job);
  EXPECT_EQ(document_name(server, 1), document_name(server, job));
}

// --copies and --option belong to a CUPS job, --title (text only) to a job or
// a PDF; the wrong use is one line at start-up, nothing written.
TEST(CupsJob, JobSettingsThatCannotBeKeptAreUsageErrors) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* says;
  };
  const Case kCases[] = {
      {"copies of a file",
       {"--printer", "FOLDER/out.prn", "--copies", "2"},
       "affinity: --copies 2: only a cups printer target makes copies; --printer FOLDER/out.prn is a file\n"},
      {"options of a PDF file",
       {"--printer", "FOLDER/out.pdf", "--option", "sides=one-sided"},
       "affinity: --option sides=one-sided: only a cups printer target takes job options; --printer FOLDER/out.pdf is "
       "a file\n"},
      {"a title of a raw printout",
       {"--printer", "FOLDER/out.prn", "--title", "Mine"},
       "affinity: --title: a raw printout has no title; it names a cups job or a PDF's document\n"},
      {"no name after \"no\"",
       {"--printer", "cups:office", "--option", "No"},
       "affinity: --option No: give NAME=VALUE, as lp -o takes it\n"},
      {"a bare name that is not one",
       {"--printer", "cups:office", "--option", "fit to page"},
       "affinity: --option fit to page: give NAME=VALUE, as lp -o takes it\n"},
      {"an option without a name",
       {"--printer", "cups:office", "--option", "=a4"},
       "affinity: --option =a4: give NAME=VALUE, as lp -o takes it\n"},
      {"a title with a control character",
       {"--printer", "cups:office", "--title", "Mine\x1b]0;x\x07"},
       "affinity: --title: holds the control character U+001B; give a title of text only\n"},
      {"a title that is not UTF-8",
       {"--printer", "FOLDER/out.pdf", "--title", "Caf\xe9"},
       "affinity: --title: not UTF-8 text (byte 4)\n"},
      {"copies twice",
       {"--printer", "cups:office", "--copies", "2", "--option", "copies=3"},
       "affinity: --option copies=3: --copies gives the copies already\n"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const std::string record = sample_record_with(dir, kPrinted);
    const std::string before = read_file(record);
    const auto r = report(record, in_folder(c.args, dir), {"CUPS_SERVER=" + (dir / "no-server.sock").string()});
    EXPECT_EQ(2, r.status) << c.name << ": " << r.err;
    EXPECT_EQ(in_folder({c.says}, dir).front(), r.err) << c.name;
    EXPECT_EQ(before, read_file(record)) << c.name;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.prn") || std::filesystem::exists(dir / "out.pdf")) << c.name;
  }

  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  const auto r = report(record, {"--printer", (dir / "out.pdf").string(), "--title", "Quarterly: Margaret"});
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ("Quarterly: Margaret", testing_support::pdf_info(dir / "out.pdf", "Title"));
}

// A server that takes the connection and never answers (a listener that
// never reads, a stopped cupsd) is given a few seconds at start-up.
TEST(CupsJob, AServerThatDoesNotAnswerIsOneLineAtStartUp) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
  ASSERT_EQ(0, ::listen(listener, 8));
  ASSERT_EQ(0, ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length));
  const std::string listening = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

  CupsServer server({{"office"}});
  server.pause();
  struct Case {
    const char* name;
    std::string cups_server;
  };
  const Case kCases[] = {
      {"a listener that never answers", listening},
      {"a stopped cupsd", server.socket()},
  };
  // The runs wait side by side.
  struct Run {
    TempDir dir;
    std::string record;
    std::string before;
    pid_t pid = -1;
  };
  std::vector<std::unique_ptr<Run>> runs;
  const int out = ::open("/dev/null", O_WRONLY);
  for (const Case& c : kCases) {
    auto run = std::make_unique<Run>();
    run->record = sample_record_with(run->dir, kPrinted);
    run->before = read_file(run->record);
    ::setenv("CUPS_SERVER", c.cups_server.c_str(), 1);
    run->pid = testing_support::start_affinity(
        {"report", run->record, "--keys", "", "--today", kToday, "--printer", "cups:office"}, out, run->dir / "err");
    runs.push_back(std::move(run));
  }
  ::close(out);
  ::setenv("CUPS_SERVER", server.socket().c_str(), 1);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Case& c = kCases[i];
    const Run& run = *runs[i];
    EXPECT_EQ(2, testing_support::wait_for_exit(run.pid)) << c.name;
    EXPECT_EQ("affinity: cups:office: the CUPS server at " + c.cups_server + " does not answer\n",
              read_file(run.dir / "err"))
        << c.name;
    EXPECT_EQ(run.before, read_file(run.record)) << c.name;
  }
  server.resume();
  ::close(listener);
}

// Whether the process has a socket open.
bool has_socket(pid_t pid) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (std::filesystem::read_symlink(entry.path(), error).string().starts_with("socket:")) return true;
  }
  return false;
}

// Bounded looks, 10 ms apart.
bool wait_until(const std::function<bool()>& done) {
  for (int look = 0; look < 1000; ++look) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// SIGINT, SIGTERM and SIGHUP end a run that waits on a server that stopped
// answering while the job goes out, as they end any other wait: 128 + N,
// nothing sent. Once the start-up is over a run waits for a reader of its
// screen log (a FIFO), and says so; the server is stopped then, each log read
// to its last screen, and the signal comes once the job's connection is open.
// The three runs go side by side.
TEST(CupsJob, AnEndSignalWhileTheJobGoesOutEndsTheRun) {
  CupsServer server({{"office"}});
  struct Run {
    int signal_number = 0;
    TempDir dir;
    std::string record;
    std::string before;
    std::string waiting;  // what it says while it waits for the log's reader
    pid_t pid = -1;
    int log = -1;
    std::string written;
  };
  std::vector<std::unique_ptr<Run>> runs;
  const int out = ::open("/dev/null", O_WRONLY);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    auto run = std::make_unique<Run>();
    run->signal_number = signal_number;
    run->record = sample_record_with(run->dir, kPrinted);
    run->before = read_file(run->record);
    const auto fifo = run->dir / "screen.fifo";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    run->waiting = "affinity: waiting for a reader on " + fifo.string() + "\n";
    run->pid = testing_support::start_affinity({"report", run->record, "--keys", "", "--today", kToday, "--printer",
                                                "cups:office", "--screen-log", fifo.string()},
                                               out, run->dir / "err");
    runs.push_back(std::move(run));
  }
  ::close(out);
  for (const auto& run : runs) {
    EXPECT_TRUE(wait_until([&] { return read_file(run->dir / "err") == run->waiting; }))
        << run->signal_number << ": " << read_file(run->dir / "err");
  }
  server.pause();
  for (const auto& run : runs) {
    run->log = ::open((run->dir / "screen.fifo").c_str(), O_RDONLY | O_NONBLOCK);
    const bool last_screen = wait_until([&] {
      char buffer[4096];
      for (ssize_t got; (got = ::read(run->log, buffer, sizeof buffer)) > 0;)
        run->written.append(buffer, static_cast<std::size_t>(got));
      return run->written.find("=== final ===") != std::string::npos;
    });
    const bool sending = last_screen && wait_until([&] { return has_socket(run->pid); });
    EXPECT_TRUE(sending) << run->signal_number << ": " << read_file(run->dir / "err");
    ::kill(run->pid, run->signal_number);
  }
  for (const auto& run : runs) {
    EXPECT_EQ(128 + run->signal_number, testing_support::wait_for_exit(run->pid)) << run->signal_number;
    ::close(run->log);
  }
  server.resume();
  for (const auto& run : runs) {
    EXPECT_EQ(run->waiting, read_file(run->dir / "err")) << run->signal_number;
    EXPECT_EQ(run->before, read_file(run->record)) << run->signal_number;
  }
  EXPECT_EQ("", server.lpstat({"-W", "all", "-o"}));
  EXPECT_TRUE(server.captured_jobs().empty());
}

}  // namespace

}  // namespace affinity
