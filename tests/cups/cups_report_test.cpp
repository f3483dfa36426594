// The printed report sent to a CUPS queue: `affinity report RECORD --printer
// cups:QUEUE`, against a CUPS server started for the test (never the
// system's), whose queues keep each job as a file.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/print_fixture.h"
#include "support/cups_server.h"
#include "support/pdf_tools.h"
#include "support/program.h"

namespace affinity {

namespace {

using namespace print_testing;
using testing_support::CupsServer;
using testing_support::run_program;

// The same record is printed twice, to a file and to the queue, and the file is the reference.
// Nothing on the way to the queue may add, drop or convert a byte.
TEST(CupsReport, ARawJobIsTheBytesOfThePrinterFile) {
  CupsServer server({{"office"}});
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  const auto file = report(record, {"--printer", (dir / "report.prn").string()}, {server.environment()});
  ASSERT_EQ(0, file.status) << file.err;

  const auto sent = report(record, {"--printer", "cups:office", "--printer-format", "raw"}, {server.environment()});
  ASSERT_EQ(0, sent.status) << sent.err;
  EXPECT_EQ("sent 5 pages to cups:office as job office-1\n", sent.err);
  const auto job = server.wait_for_job(1);
  // Comparing inside EXPECT_TRUE keeps a failure to the one message. EXPECT_EQ would print both
  // documents, control codes included.
  EXPECT_TRUE(read_file(dir / "report.prn") == job.document) << "the raw job differs from the printer file";
  EXPECT_EQ("application/vnd.cups-raw", job.content_type);
  EXPECT_EQ("Affinity: Margaret and Ben", job.title);
}

// No --printer-format is given, so this also pins PDF as what the queue gets by default. The PDF
// is compared with the printer file by its text lines, page by page; how it looks is not compared.
TEST(CupsReport, APdfJobReadsBackAsTheReport) {
  CupsServer server({{"office"}});
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  const auto file = report(record, {"--printer", (dir / "report.prn").string()}, {server.environment()});
  ASSERT_EQ(0, file.status) << file.err;

  const auto sent = report(record, {"--printer", "cups:office"}, {server.environment(), kEpoch});
  ASSERT_EQ(0, sent.status) << sent.err;
  EXPECT_EQ("sent 5 pages to cups:office as job office-1\n", sent.err);
  const auto job = server.wait_for_job(1);
  EXPECT_EQ("application/pdf", job.content_type);
  testing_support::write_file(dir / "job.pdf", job.document);
  const auto pages = raw_pages(read_file(dir / "report.prn"));
  // pdf_info gives text, hence "5". The ASSERT ends the test here on another count, before the
  // loop asks for pages by number.
  ASSERT_EQ("5", testing_support::pdf_info(dir / "job.pdf", "Pages"));
  for (std::size_t page = 0; page < pages.size(); ++page) {
    // The pages of the printer file count from 0 and those of the PDF from 1, so pages[0] is held
    // against PDF page 1.
    EXPECT_EQ(pages[page], testing_support::text_lines(
                               testing_support::pdf_page_text(dir / "job.pdf", static_cast<int>(page) + 1)))
        << "page " << page + 1;
  }
}

// `cups` is the destination lp would print to: LPDEST, PRINTER, then the
// server's default; an instance goes to its queue. PRINTER=lp, which many
// logins set, names no queue, even where there is one named lp.
TEST(CupsReport, TheDestinationIsFoundAsLpFindsIt) {
  struct Case {
    const char* name;
    const char* target;
    std::vector<std::string> environment;
    const char* sent_to;
  };
  const Case kCases[] = {
      {"the server's default", "cups", {"LPDEST", "PRINTER"}, "cups:office as job office-1"},
      {"LPDEST", "cups", {"LPDEST=lab", "PRINTER=office"}, "cups:lab as job lab-1"},
      {"PRINTER", "cups", {"LPDEST", "PRINTER=lab"}, "cups:lab as job lab-1"},
      {"a queue named", "cups:lab", {"LPDEST=office"}, "cups:lab as job lab-1"},
      {"PRINTER=lp", "cups", {"LPDEST", "PRINTER=lp"}, "cups:office as job office-1"},
      {"the queue named lp", "cups:lp", {"LPDEST", "PRINTER"}, "cups:lp as job lp-1"},
  };
  for (const Case& c : kCases) {
    CupsServer server({{"office", true, false, true}, {"lab"}, {"lp"}});
    TempDir dir;
    const std::string record = sample_record_with(dir, kPrinted);
    std::vector<std::string> environment = c.environment;
    environment.push_back(server.environment());
    environment.push_back("HOME=" + dir.path().string());  // no lpoptions of the user's
    const auto r = report(record, {"--printer", c.target, "--printer-format", "raw"}, environment);
    ASSERT_EQ(0, r.status) << c.name << ": " << r.err;
    EXPECT_EQ(std::string("sent 5 pages to ") + c.sent_to + "\n", r.err) << c.name;
    server.wait_for_job(1);
  }
  // lp itself prints to the server's default then.
  CupsServer server({{"office", true, false, true}, {"lab"}, {"lp"}});
  TempDir dir;
  testing_support::write_file(dir / "page.txt", "page\n");
  const auto lp = run_program("lp", {(dir / "page.txt").string()},
                              {server.environment(), "HOME=" + dir.path().string(), "LPDEST", "PRINTER=lp"});
  EXPECT_EQ("request id is office-1 (1 file(s))\n", lp.out) << lp.err;
}

// Found at start-up, before anything is shown: one line, status 2, the record
// untouched, no screen, no job.
TEST(CupsReport, AQueueThatCannotTakeTheJobIsOneLineAtStartUp) {
  struct Case {
    const char* name;
    std::vector<std::string> args;         // after --printer
    std::vector<std::string> environment;  // besides CUPS_SERVER
    const char* says;
  };
  const Case kCases[] = {
      {"no such queue", {"cups:nowhere"}, {}, "cups:nowhere: no such queue on the CUPS server at "},
      {"the queues are listed", {"cups:nowhere"}, {}, "its queues: cap, closed, halted, office"},
      {"no default destination", {"cups"}, {}, "cups: no default destination"},
      {"PRINTER names no queue", {"cups"}, {"PRINTER=nope"},
       "cups: PRINTER names \"nope\": no such queue on the CUPS server at "},
      {"LPDEST before PRINTER", {"cups"}, {"LPDEST=nope/x", "PRINTER=office"},
       "cups: LPDEST names \"nope/x\": no such queue"},
      {"a queue that rejects jobs", {"cups:closed"}, {}, "cups:closed: the queue is not accepting jobs"},
      {"no such instance", {"cups:cap/nope"}, {}, "cups:cap/nope: cap has no instance \"nope\"; its instances: draft"},
      {"a queue without instances", {"cups:office/x"}, {}, "cups:office/x: office has no instance \"x\"; it has none"},
      {"an unsupported value",
       {"cups:cap", "--option", "sides=bogus"},
       {},
       "--option sides=bogus: cups:cap does not support that; its sides: one-sided, two-sided-long-edge, "
       "two-sided-short-edge"},
      {"an unsupported media size",
       {"cups:cap/draft", "--option", "media=a3"},
       {},
       "--option media=a3: cups:cap/draft does not support that; its media: na_letter_8.5x11in, iso_a4_210x297mm"},
      {"a job priority past the highest",
       {"cups:office", "--option", "job-priority=101"},
       {},
       "--option job-priority=101: cups:office does not support that; its job-priority: 100"},
      {"no job priority below the lowest",
       {"cups:office", "--option", "job-priority=0"},
       {},
       "--option job-priority=0: cups:office does not support that; its job-priority: 100"},
      {"more copies than a raw queue makes",
       {"cups:office", "--copies", "10000"},
       {},
       "--copies 10000: cups:office does not support that; its copies: 1-9999"},
      {"no server", {"cups:office"}, {"CUPS_SERVER=FOLDER/no-server.sock"},
       "cannot reach the CUPS server at FOLDER/no-server.sock, which CUPS_SERVER names (a cupsd runs on this machine)"},
      {"no server where client.conf says", {"cups:office"}, {"CUPS_SERVER", "CLIENT_CONF"},
       "cannot reach the CUPS server at FOLDER/no-server.sock (CUPS_SERVER is not set; a cupsd runs on this machine, "
       "but not at that address)"},
  };
  for (const Case& c : kCases) {
    CupsServer server({{"office"},
                       {"closed", false},
                       {"halted", true, true},
                       {"cap", true, false, false, testing_support::kDuplexPpd}});
    server.write_lpoptions("Dest cap/draft media=letter\n");
    TempDir dir;
    const std::string record = sample_record_with(dir, kPrinted);
    const std::string before = read_file(record);
    std::vector<std::string> environment = {server.environment(), "LPDEST", "PRINTER"};
    for (const std::string& setting : in_folder(c.environment, dir)) {
      if (setting != "CLIENT_CONF") {
        environment.push_back(setting);
        continue;
      }
      // libcups reads the user's client.conf when CUPS_SERVER is not set.
      std::filesystem::create_directories(dir / ".cups");
      testing_support::write_file(dir / ".cups/client.conf", "ServerName " + (dir / "no-server.sock").string() + "\n");
      environment.push_back("HOME=" + dir.path().string());
    }
    std::vector<std::string> args = {"--printer"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--screen-log", (dir / "screen.log").string()});
    const auto r = report(record, args, environment);
    const std::string says = in_folder({c.says}, dir).front();
    EXPECT_EQ(2, r.status) << c.name << ": " << r.err;
    EXPECT_EQ(1, count_lines(r.err)) << c.name << ": " << r.err;
    EXPECT_NE(std::string::npos, r.err.find(says)) << c.name << ": " << r.err;
    EXPECT_EQ(before, read_file(record)) << c.name;
    EXPECT_FALSE(std::filesystem::exists(dir / "screen.log")) << c.name;
    EXPECT_EQ("", server.lpstat({"-W", "all", "-o"})) << c.name;
  }
}

// An option given that the destination declares nothing for (a raw queue
// declares no sides and no media) goes with the job as given, as lp sends it,
// with one warning for each name at start-up; one it declares values for is
// checked against them (AQueueThatCannotTakeTheJobIsOneLineAtStartUp).
TEST(CupsReport, AnOptionTheDestinationDeclaresNothingForIsSentWithAWarning) {
  CupsServer server({{"office"}, {"cap", true, false, false, testing_support::kDuplexPpd}});
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  const auto r = report(record,
                        {"--printer", "cups:office", "--option", "sides=sideways", "--option", "media=a4",
                         "--option", "sides=two-sided-long-edge"},
                        {server.environment()});
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ(
      "affinity: warning: cups:office declares nothing for sides; the option is sent unchecked, for the server to "
      "take or leave\n"
      "affinity: warning: cups:office declares nothing for media; the option is sent unchecked, for the server to "
      "take or leave\n"
      "sent 5 pages to cups:office as job office-1\n",
      r.err);
  const std::string options = server.wait_for_job(1).options;
  EXPECT_NE(std::string::npos, options.find("sides=two-sided-long-edge")) << options;

  // A queue that declares sides says nothing of a value among them.
  const auto declared = report(record, {"--printer", "cups:cap", "--option", "sides=two-sided-long-edge"},
                               {server.environment()});
  ASSERT_EQ(0, declared.status) << declared.err;
  EXPECT_EQ("sent 5 pages to cups:cap as job cap-2\n", declared.err);
}

// Unlike a queue that rejects jobs, a stopped printer is no error: status 0, with the warning
// ahead of the usual line.
TEST(CupsReport, AStoppedPrinterTakesTheJobWithAWarning) {
  CupsServer server({{"halted", true, true}});
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  const auto r = report(record, {"--printer", "cups:halted"}, {server.environment()});
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ(
      "affinity: cups:halted: the printer is stopped; the job will wait in its queue until it is started\n"
      "sent 5 pages to cups:halted as job halted-1\n",
      r.err);
  // The job is looked for in the queue's list because it waits there while the printer is stopped.
  EXPECT_NE(std::string::npos, server.lpstat({"-o", "halted"}).find("halted-1"));
}

// A server that asks for a password gets none (the run never waits for one
// to be typed). Printing that needs it is found at start-up, when the server
// validates the job (Validate-Job falls under Print-Job's limit): status 2,
// nothing shown. A document that needs it is found when the job is sent:
// status 1, and the job is cancelled (the line says so when it cannot be).
// Either way one line.
TEST(CupsReport, AServerThatAsksForAPasswordIsAnErrorLine) {
  // `operations` names the requests for which the server demands a password. `job_left` tells
  // whether the job is still in the queue afterwards.
  struct Case {
    const char* name;
    const char* operations;
    int status;
    const char* says;
    bool job_left = false;
  };
  // The third text ends in a newline straight after "required", so it does not match a line that
  // goes on to say the job could not be cancelled. The last row refuses Cancel-Job too, which is
  // what leaves the job behind.
  const Case kCases[] = {
      {"to print", "Print-Job", 2, "asks for authentication, and affinity never asks for a password"},
      {"to create the job", "Create-Job Print-Job", 2,
       "asks for authentication, and affinity never asks for a password"},
      {"to take its document", "Send-Document", 1, "cannot send job 1: authentication required\n"},
      {"to take its document and to cancel it", "Send-Document Cancel-Job", 1,
       "cannot send job 1: authentication required; the job could not be cancelled either\n", true},
  };
  for (const Case& c : kCases) {
    CupsServer server({{"office"}}, c.operations);
    TempDir dir;
    const std::string record = sample_record_with(dir, kPrinted);
    const auto r = report(record, {"--printer", "cups:office", "--screen-log", (dir / "screen.log").string()},
                          {server.environment()});
    EXPECT_EQ(c.status, r.status) << c.name << ": " << r.err;
    EXPECT_EQ(1, count_lines(r.err)) << c.name << ": " << r.err;
    EXPECT_TRUE(r.err.starts_with("affinity: cups:office: ")) << c.name << ": " << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.says)) << c.name << ": " << r.err;
    // Status 1 means the report ran and only the sending failed, so there is a screen log; with
    // status 2 the run ended before any screen.
    EXPECT_EQ(c.status == 1, std::filesystem::exists(dir / "screen.log")) << c.name;
    // A cancelled job drops out of this list, as lpstat shows only unfinished jobs here.
    EXPECT_EQ(c.job_left, server.lpstat({"-o"}).find("office-1") != std::string::npos) << c.name;
    EXPECT_TRUE(server.captured_jobs().empty()) << c.name;
  }
}

TEST(CupsReport, EscThenEndSendsTheFinishedSheet) {
  CupsServer server({{"office"}});
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  const auto r = testing_support::run_program(
      AFFINITY_EXE,
      {"report", record, "--printer", "cups:office", "--printer-format", "raw", "--keys", "ESC@10 END", "--today",
       kToday},
      {server.environment()});
  ASSERT_EQ(0, r.status) << r.err;
  // The whole report makes five pages in the tests above; cut short, it still sends the one sheet
  // it had begun.
  EXPECT_EQ("sent 1 page to cups:office as job office-1\n", r.err);
  const auto job = server.wait_for_job(1);
  // The sheet is finished: its footer, its form feed, then the end codes.
  EXPECT_TRUE(job.document.ends_with("- 1 -\r\n\f\f\x1b@")) << job.document;
  // The record is written back, marked as abandoned, although the job was sent.
  EXPECT_EQ(1, Json::parse(read_file(record))["abandoned"]);
}

// A run ended by a signal while it waits (here at the prompt for the next
// sheet, in a real terminal) sends nothing.
TEST(CupsReport, ARunEndedBySigtermSendsNothing) {
  CupsServer server({{"office"}});
  TempDir dir;
  const std::string record = sample_record_with(dir, Json{{"output_device", "P"}, {"paper_feed", "S"}});
  const std::string before = read_file(record);
  // A tmux server of its own, named by process id, keeps runs side by side apart and lets
  // kill-server spare the user's sessions.
  const std::string tmux_socket = "affinity-cups-" + std::to_string(::getpid());
  // The inner bash writes its own process id and then becomes the program through exec, so the
  // file holds the id to signal. The outer bash outlives it to record the exit status, and the
  // sleep keeps the pane open for a while after that.
  testing_support::write_file(
      dir / "run.sh", "export LC_ALL=C.UTF-8 " + server.environment() + "\nbash -c 'echo $$ > " +
                          (dir / "pid").string() + "; exec " + AFFINITY_EXE + " report " + record +
                          " --printer cups:office --today " + kToday + "'\necho \"exit=$?\" > " +
                          (dir / "status").string() + "\nsleep 30\n");
  auto tmux = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"-L", tmux_socket});
    return run_program("tmux", args);
  };
  // The empty configuration keeps the user's tmux settings out, and the size gives the program a
  // terminal of 80 by 25.
  ASSERT_EQ(0, tmux({"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", "bash " + (dir / "run.sh").string()})
                   .status);
  // A failed ASSERT returns at once, so the cleanup sits in a destructor. Declared last of the
  // three, it ends tmux before the temporary folder and the CUPS server go.
  struct KillServer {
    std::function<void()> kill;
    ~KillServer() { kill(); }
  } kill_server{[&] { tmux({"kill-server"}); }};

  // Bounded looks, 10 ms apart, for the pane's text and for files.
  auto wait_until = [](const std::function<bool()>& done) {
    // 1000 looks with 10 ms between them give at least 10 seconds, more where a look itself takes
    // time, as running tmux does.
    for (int look = 0; look < 1000; ++look) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  // The signal must not come before the prompt is up, or it would end the run at some other point
  // than the wait under test.
  ASSERT_TRUE(wait_until([&] { return tmux({"capture-pane", "-p"}).out.find("Insert paper") != std::string::npos; }))
      << tmux({"capture-pane", "-p"}).out;
  ASSERT_TRUE(std::filesystem::exists(dir / "pid"));
  ::kill(std::stoi(read_file(dir / "pid")), SIGTERM);
  // The shell creates the file before echo writes to it, so its existence alone could mean an
  // empty read.
  ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(dir / "status") && !read_file(dir / "status").empty(); }));

  // A shell reports a program ended by a signal as 128 plus the signal's number: 128 + 15 for
  // SIGTERM is 143.
  EXPECT_EQ("exit=143\n", read_file(dir / "status"));
  EXPECT_EQ(before, read_file(record));
  EXPECT_EQ("", server.lpstat({"-W", "all", "-o"}));
  EXPECT_TRUE(server.captured_jobs().empty());
}

}  // namespace

}  // namespace affinity
