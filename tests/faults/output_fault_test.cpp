// Whole-program runs whose output goes away or cannot be written, and
// records whose printed pages the report will not print: one line on
// standard error, the exit status, and the record left as it was.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program.h"

namespace affinity {

namespace {

using testing_support::ProgramResult;
using testing_support::read_file;
using testing_support::run_affinity;
using testing_support::start_affinity;
using testing_support::sample_record_with;
using testing_support::TempDir;
using Json = nlohmann::ordered_json;

using testing_support::kToday;

// Each case starts the program in the background, with standard output on a pipe and standard
// error in DIR/err, so that the test can take a reader away while the program still writes. A
// failed write has to end as an ordinary exit with status 1, not as death by SIGPIPE.
TEST(OutputThatGoesAway, IsAWriteErrorWithItsReason) {
  struct Case {
    const char* name;
    Json changes;
    std::vector<std::string> options;  // DIR stands for the run's folder
    // The read end is closed before the program starts, so its first write to standard output
    // already has no reader.
    bool out_to_closed_pipe = false;
    bool printer_fifo_reader_leaves = false;
    const char* want_err;              // DIR stands for the run's folder
  };
  // The 100000 start codes exceed the 65536 bytes that a Linux pipe holds by default, so that
  // printout cannot be finished before the reader leaves. /dev/full opens normally and fails at
  // the write, so its cases test the writing of the log and not the opening.
  const Case kCases[] = {
      {"--out - into a pipe whose reader has gone", Json::object(), {"--out", "-", "--keys", "END"}, true, false,
       "affinity: standard output: cannot write the record: Broken pipe"},
      {"a printer FIFO whose reader leaves", Json{{"output_device", "P"}, {"printer_start_codes", std::string(100000, 'x')}},
       {"--printer", "DIR/prn", "--keys", "END"}, false, true,
       "affinity: DIR/prn: cannot write to the printer: Broken pipe"},
      {"a screen log that takes nothing: the first snapshot", Json::object(),
       {"--screen-log", "/dev/full", "--keys", "END"}, false, false,
       "affinity: /dev/full: cannot write the screen log: No space left on device"},
      {"a screen log that takes nothing: only the final snapshot", Json{{"output_device", "P"}},
       {"--printer", "DIR/printout", "--screen-log", "/dev/full", "--keys", ""}, false, false,
       "affinity: /dev/full: cannot write the screen log: No space left on device"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const std::string record = sample_record_with(dir, c.changes);
    const std::string before = read_file(record);
    // The search begins again at the front after each replacement and ends when no DIR is left, so
    // the folder's own path must not contain those letters.
    auto with_dir = [&](std::string text) {
      for (std::size_t at; (at = text.find("DIR")) != std::string::npos;) text.replace(at, 3, dir.path().string());
      return text;
    };
    std::vector<std::string> args{"report", record, "--today", kToday};
    for (const std::string& option : c.options) args.push_back(with_dir(option));

    int out_pipe[2];
    // O_CLOEXEC keeps the started program from inheriting the read end. With a copy of it the
    // program would itself count as a reader, and the write would not fail with Broken pipe.
    ASSERT_EQ(0, ::pipe2(out_pipe, O_CLOEXEC));
    if (c.out_to_closed_pipe) ::close(out_pipe[0]);
    int reader = -1;
    const auto prn = dir / "prn";
    if (c.printer_fifo_reader_leaves) {
      ASSERT_EQ(0, ::mkfifo(prn.c_str(), 0600));
      // Without O_NONBLOCK this open would wait for a writer, and the program that writes is
      // started only further down.
      reader = ::open(prn.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(reader, 0);
    }
    const pid_t pid = start_affinity(args, out_pipe[1], dir / "err");
    ::close(out_pipe[1]);
    if (c.printer_fifo_reader_leaves) {
      // The printout is larger than the pipe holds: once the first bytes are
      // there, the reader leaves while the program still has more to write.
      pollfd ready{reader, POLLIN, 0};
      // A minute without output is a failure, but not a fatal one: the test goes on to close the
      // reader and collect the program's exit.
      EXPECT_EQ(1, ::poll(&ready, 1, 60000)) << c.name << ": nothing was printed";
      ::close(reader);
    }
    const int status = testing_support::wait_for_exit(pid);
    // In the other cases the read end stays open until the program has ended, so that standard
    // output cannot add a broken pipe of its own.
    if (!c.out_to_closed_pipe) ::close(out_pipe[0]);

    EXPECT_EQ(1, status) << c.name;
    // The whole of standard error is compared, so a second message would fail the case as surely
    // as a wrong one.
    EXPECT_EQ(with_dir(c.want_err) + "\n", read_file(dir / "err")) << c.name;
    EXPECT_EQ(before, read_file(record)) << c.name;
  }
}

// A Unix socket at `path`: a file that the checks before the run let pass and
// that no open for writing takes (ENXIO).
void make_socket_file(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.string().size(), sizeof address.sun_path) << path;
  std::strcpy(address.sun_path, path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(0, ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address)) << path;
  ::close(fd);
}

// One fault of opening an output, two meanings: an output opened before
// anything is shown (the raw printout, the screen log) is the input's fault,
// status 2; a document written whole once the report has ended (a PDF, a web
// page) is the run's, status 1. Either way the record is left as it was.
TEST(OutputThatCannotBeOpened, IsTheInputsFaultAtStartUpAndTheRunsAtTheEnd) {
  struct Case {
    std::vector<std::string> options;  // SOCKET stands for the socket's path
    int status;
    const char* what;
  };
  const Case kCases[] = {
      {{"--printer", "SOCKET"}, 2, "printer"},
      {{"--printer", "DIR/printout", "--screen-log", "SOCKET"}, 2, "screen log"},
      {{"--printer", "SOCKET", "--printer-format", "pdf"}, 1, "PDF file"},
      {{"--printer", "SOCKET", "--printer-format", "html"}, 1, "web page"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const std::string record = sample_record_with(dir, Json{{"output_device", "P"}});
    const std::string before = read_file(record);
    const auto socket = dir / "s";
    make_socket_file(socket);
    std::vector<std::string> args{"report", record, "--keys", "", "--today", kToday};
    for (std::string option : c.options) {
      if (option == "SOCKET") option = socket.string();
      if (option.starts_with("DIR/")) option = (dir / option.substr(4)).string();
      args.push_back(option);
    }
    const ProgramResult r = run_affinity(args);
    EXPECT_EQ(c.status, r.status) << c.what << ": " << r.err;
    EXPECT_EQ("affinity: " + socket.string() + ": cannot open the " + c.what + ": No such device or address\n", r.err)
        << c.what;
    EXPECT_EQ(before, read_file(record)) << c.what;
  }
}

TEST(RecordSettings, ThatTheReportCannotPrintAreInputErrorsBeforeAnythingIsShown) {
  struct Case {
    Json changes;
    const char* want_err;  // after "affinity: RECORD: "
  };
  const Case kCases[] = {
      {{{"output_device", "P"}, {"page_length", "9999999999"}}, "page_length: \"9999999999\" is more than 1000 lines"},
      {{{"output_device", "P"}, {"page_length", "1001/2"}}, "page_length: \"1001/2\" is more than 1000 lines"},
      {{{"output_device", "P"}, {"top_margin", " 5000"}}, "top_margin: \" 5000\" is more than 1000 lines"},
      {{{"output_device", "X"}}, "output_device: \"X\" is not \"S\", \"P\" or \"F\""},
      {{{"output_device", "s"}}, "output_device: \"s\" is not \"S\", \"P\" or \"F\""},
      {{{"output_device", ""}}, "output_device: missing or empty; put \"S\" to show the report on the screen, \"P\" to print it (--printer names where), or \"F\" for the status line only"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const std::string record = sample_record_with(dir, c.changes);
    const std::string before = read_file(record);
    const ProgramResult r = run_affinity({"report", record, "--printer", (dir / "printout").string(), "--keys",
                                          "END", "--screen-log", (dir / "screen.log").string(), "--today", kToday});
    EXPECT_EQ(2, r.status) << c.changes.dump();
    EXPECT_EQ("affinity: " + record + ": " + c.want_err + "\n", r.err) << c.changes.dump();
    EXPECT_FALSE(std::filesystem::exists(dir / "screen.log")) << c.changes.dump() << ": a screen was shown";
    EXPECT_FALSE(std::filesystem::exists(dir / "printout")) << c.changes.dump() << ": the printer was opened";
    EXPECT_EQ(before, read_file(record)) << c.changes.dump();
  }
}

TEST(RecordSettings, TheScreenAndFRunWithAnyPageLengthAndMargin) {
  // Only the printer writes the page's blank lines: on the screen neither
  // value is read, and "F" shows none of the page's padding. Each runs as
  // with the sample's own values; "F" counts a top margin on the screen's
  // pages, so its margin shows as pages of blank lines.
  struct Case {
    Json changes;
    bool as_sample;  // the same screens as with the sample's page length and top margin
  };
  const Case kCases[] = {
      {{{"output_device", "S"}, {"page_length", "9999999999"}, {"top_margin", "1001"}}, true},
      {{{"output_device", "F"}, {"page_length", "9999999999"}}, true},
      {{{"output_device", "F"}, {"page_length", "1001"}, {"top_margin", " 5000"}}, false},
  };
  std::string keys = "END";
  for (int i = 0; i < 400; ++i) keys = "PGDN " + keys;
  for (const Case& c : kCases) {
    TempDir dir;
    auto screens = [&](const Json& changes, const std::string& name) {
      const std::string record = sample_record_with(dir, changes, name);
      const ProgramResult r = run_affinity({"report", record, "--printer", (dir / "printout").string(), "--keys", keys,
                                            "--screen-log", (dir / (name + ".log")).string(), "--today", kToday});
      EXPECT_EQ(0, r.status) << changes.dump() << ": " << r.err;
      EXPECT_EQ(1, Json::parse(read_file(record)).at("returned")) << changes.dump();
      return read_file(dir / (name + ".log"));
    };
    const std::string shown = screens(c.changes, "changed.json");
    EXPECT_FALSE(std::filesystem::exists(dir / "printout")) << c.changes.dump() << ": the printer was opened";
    const std::string as_sample = screens(Json{{"output_device", c.changes.at("output_device")}}, "sample.json");
    EXPECT_EQ(c.as_sample, shown == as_sample) << c.changes.dump();
  }
}

TEST(RecordSettings, ThousandLinePagesAndMarginsArePrinted) {
  TempDir dir;
  const std::string record =
      sample_record_with(dir, Json{{"output_device", "P"}, {"page_length", "1000"}, {"top_margin", "1000"}});
  const ProgramResult r = run_affinity(
      {"report", record, "--printer", (dir / "printout").string(), "--printer-line-end", "lf", "--keys", "", "--today", kToday});
  ASSERT_EQ(0, r.status) << r.err;
  // The line count starts at the top margin, past the page's end: the first
  // sheet is only its padding to the footer (1000 - 61 lines) and the footer.
  const std::string printout = read_file(dir / "printout");
  // With line ends set to lf, each padding line is a single byte: 939 newlines, 35 spaces, 5
  // characters of page number, a newline and a form feed make 981 bytes to compare.
  const std::string first_sheet = std::string(939, '\n') + std::string(35, ' ') + "- 1 -\n\f";
  EXPECT_EQ(first_sheet, printout.substr(0, first_sheet.size()));
}

}  // namespace

}  // namespace affinity
