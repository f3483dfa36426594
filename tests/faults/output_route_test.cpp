// Every printout route (the raw byte stream, a PDF file) and the screen log
// go through one writer: a FIFO waits for its reader and says so, an end
// signal ends the run with 128 + its number however the writer waits, a
// symbolic link planted in the output's place is not followed, and no output
// may be a file that the run reads.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/program.h"

namespace affinity {

namespace {

using testing_support::read_file;
using testing_support::sample_record_with;
using testing_support::TempDir;
using testing_support::write_file;
using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

using testing_support::kToday;
const Json kPrinted = {{"output_device", "P"}};

// Waits until standard error of the run says `text`; false when it has not
// after a minute.
bool wait_for_err(const fs::path& err, const std::string& text) {
  for (int tries = 0; tries < 6000; ++tries) {
    if (read_file(err).find(text) != std::string::npos) return true;
    ::poll(nullptr, 0, 10);
  }
  return false;
}

TEST(OutputToAFifo, EndSignalsEndTheRunWhileTheWriterWaitsForAReaderOrForRoom) {
  struct Case {
    const char* name;
    const char* format;   // --printer-format
    bool stalled_reader;  // else no reader at all
    int signal_number;
  };
  const Case kCases[] = {
      {"PDF, no reader, SIGTERM", "pdf", false, SIGTERM},
      {"PDF, no reader, Ctrl-C", "pdf", false, SIGINT},
      {"PDF, a reader that stopped reading, SIGTERM", "pdf", true, SIGTERM},
      {"PDF, a reader that stopped reading, Ctrl-C", "pdf", true, SIGINT},
      {"raw, no reader, SIGHUP", "raw", false, SIGHUP},
      {"raw, a reader that stopped reading, SIGTERM", "raw", true, SIGTERM},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const std::string record = sample_record_with(dir, kPrinted);
    const std::string before = read_file(record);
    const fs::path fifo = dir / "printer.fifo";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    int reader = -1;
    if (c.stalled_reader) {
      reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(reader, 0);
      // The smallest pipe the system makes: the printout does not fit, so
      // the writer waits for room that never comes.
      ASSERT_GT(::fcntl(reader, F_SETPIPE_SZ, 4096), 0);
    }
    const pid_t pid = testing_support::start_affinity({"report", record, "--printer", fifo.string(),
                                                       "--printer-format", c.format, "--keys", "", "--today", kToday},
                                                      STDERR_FILENO, dir / "err");
    if (c.stalled_reader) {
      pollfd ready{reader, POLLIN, 0};
      EXPECT_EQ(1, ::poll(&ready, 1, 60000)) << c.name << ": nothing was written";
    } else {
      EXPECT_TRUE(wait_for_err(dir / "err", "affinity: waiting for a reader on " + fifo.string() + "\n"))
          << c.name << ": " << read_file(dir / "err");
    }
    ::kill(pid, c.signal_number);
    EXPECT_EQ(128 + c.signal_number, testing_support::wait_for_exit(pid)) << c.name << ": " << read_file(dir / "err");
    if (reader >= 0) ::close(reader);
    EXPECT_EQ(before, read_file(record)) << c.name;
    EXPECT_EQ(std::string::npos, read_file(dir / "err").find("Interrupted")) << c.name << ": " << read_file(dir / "err");
  }
}

// As root: the folder DIR/pub is shared (sticky, anyone may write); nobody
// plants a link there to root's own DIR/secret. Root's run never follows it.
TEST(OutputLinks, APlantedLinkIsNotFollowedAndTheUsersOwnLinkIsFollowedByTheSystem) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant a link of another user";
  const uid_t nobody = ::getpwnam("nobody")->pw_uid;
  struct Case {
    const char* name;
    std::vector<std::string> args;  // DIR stands for the folder
    bool link_of_nobody;            // DIR/pub/out is nobody's link, else root's
    int want_status;
    std::string want_err;           // a part of standard error; DIR stands for the folder
    bool secret_written;
  };
  const Case kCases[] = {
      {"a PDF file", {"--printer", "DIR/pub/out", "--printer-format", "pdf"}, true, 2,
       "affinity: DIR/pub/out: cannot be written: it is a link of another user, in a folder that is not theirs\n",
       false},
      {"the raw printout", {"--printer", "DIR/pub/out"}, true, 2,
       "DIR/pub/out: cannot be written: it is a link of another user, in a folder that is not theirs\n", false},
      {"the screen log", {"--screen-log", "DIR/pub/out"}, true, 2,
       "DIR/pub/out: cannot be written: it is a link of another user, in a folder that is not theirs\n", false},
      {"a PDF file through the user's own link", {"--printer", "DIR/pub/out", "--printer-format", "pdf"}, false, 0,
       "printed 5 pages to DIR/pub/out\n", true},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string record = sample_record_with(dir, kPrinted);
    const std::string before = read_file(record);
    fs::create_directory(dir / "pub");
    ::chmod((dir / "pub").c_str(), 01777);
    write_file(dir / "secret", "root's own\n");
    ::chmod((dir / "secret").c_str(), 0600);
    fs::create_symlink(dir / "secret", dir / "pub/out");
    if (c.link_of_nobody) {
      ASSERT_EQ(0, ::lchown((dir / "pub/out").c_str(), nobody, static_cast<gid_t>(-1)));
    }

    std::vector<std::string> args = {"report", record};
    for (std::string arg : c.args) {
      for (std::size_t at; (at = arg.find("DIR")) != std::string::npos;) arg.replace(at, 3, dir.path().string());
      args.push_back(arg);
    }
    args.insert(args.end(), {"--keys", "", "--today", kToday});
    if (c.args.front() == "--screen-log") args.insert(args.end(), {"--printer", (dir / "printout").string()});
    const auto r = testing_support::run_affinity(args);
    std::string want_err = c.want_err;
    for (std::size_t at; (at = want_err.find("DIR")) != std::string::npos;) want_err.replace(at, 3, dir.path().string());

    EXPECT_EQ(c.want_status, r.status) << c.name << ": " << r.err;
    EXPECT_NE(std::string::npos, r.err.find(want_err)) << c.name << ": " << r.err;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "pub/out"))) << c.name << ": the link was replaced";
    EXPECT_EQ(c.secret_written, read_file(dir / "secret").starts_with("%PDF-")) << c.name;
    if (!c.secret_written) {
      EXPECT_EQ("root's own\n", read_file(dir / "secret")) << c.name;
    }
    if (c.want_status != 0) {
      EXPECT_EQ(before, read_file(record)) << c.name;
    }
    // Nothing was made beside the link or beside the file it leads to.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir / "pub"), fs::directory_iterator())) << c.name;
  }
}

// A web page or PDF file named by a symbolic link (or a chain of them) is
// written as the file at the end of the chain: replaced, in its own folder,
// so that a write that fails (a file size limit here, as a full disk would)
// leaves it as it was, and every link stays a link.
TEST(OutputLinks, AWholeDocumentThroughLinksReplacesTheFileAtTheEndOfTheChain) {
  struct Case {
    const char* name;
    const char* printer;    // under DIR/links, or the file itself under DIR/docs
    const char* format;
    int size_limit_kb;      // 0: none; else a file size limit (SIGXFSZ ignored)
    int want_status;
    const char* want_err;   // in standard error; DIR stands for the folder
  };
  const Case kCases[] = {
      {"a web page through a link, the write failing", "links/page.html", "html", 4, 1,
       "affinity: DIR/links/page.html: cannot be written: File too large\n"},
      {"a PDF file through a chain of two links, the write failing", "links/first.pdf", "pdf", 4, 1,
       "affinity: DIR/links/first.pdf: cannot be written: File too large\n"},
      {"a web page by its own name, the write failing", "docs/page.html", "html", 4, 1,
       "affinity: DIR/docs/page.html: cannot be written: File too large\n"},
      {"a PDF file through a chain of two links", "links/first.pdf", "pdf", 0, 0, "printed 5 pages to DIR/links/first.pdf\n"},
      {"a web page through a link", "links/page.html", "html", 0, 0, "wrote the report to DIR/links/page.html"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const std::string record = sample_record_with(dir, kPrinted);
    fs::create_directory(dir / "docs");
    fs::create_directory(dir / "links");
    const std::string earlier = "an earlier document, kept whole\n";
    write_file(dir / "docs/page.html", earlier);
    write_file(dir / "docs/r.pdf", earlier);
    fs::create_symlink("../docs/page.html", dir / "links/page.html");
    fs::create_symlink("second.pdf", dir / "links/first.pdf");
    fs::create_symlink(dir / "docs/r.pdf", dir / "links/second.pdf");
    const auto links_before = testing_support::folder_content(dir / "links");
    const std::string record_before = read_file(record);

    const std::string limit = c.size_limit_kb == 0 ? "unlimited" : std::to_string(c.size_limit_kb);
    const auto r = testing_support::run_program(
        "bash", {"-c", "trap '' XFSZ; ulimit -f " + limit + " || exit 99; exec \"$0\" \"$@\"", AFFINITY_EXE, "report",
                 record, "--printer", (dir / c.printer).string(), "--printer-format", c.format, "--keys", "",
                 "--today", kToday, "--out", (dir / "out.json").string()});
    std::string want_err = c.want_err;
    for (std::size_t at; (at = want_err.find("DIR")) != std::string::npos;) want_err.replace(at, 3, dir.path().string());

    EXPECT_EQ(c.want_status, r.status) << c.name << ": " << r.err;
    EXPECT_NE(std::string::npos, r.err.find(want_err)) << c.name << ": " << r.err;
    EXPECT_TRUE(links_before == testing_support::folder_content(dir / "links")) << c.name << ": a link was changed";
    const std::string written = std::string(c.format) == "pdf" ? "docs/r.pdf" : "docs/page.html";
    const auto docs = testing_support::folder_content(dir / "docs");
    EXPECT_EQ(2u, docs.size()) << c.name << ": a temporary file was left beside the documents";
    if (c.want_status == 0) {
      EXPECT_TRUE(docs.at(fs::path(written).filename()).starts_with(std::string(c.format) == "pdf" ? "%PDF-" : "<!DOCTYPE"))
          << c.name;
    } else {
      EXPECT_EQ(earlier, docs.at(fs::path(written).filename())) << c.name << ": the old document was not kept";
      EXPECT_FALSE(fs::exists(dir / "out.json")) << c.name << ": the record was handed back";
    }
    EXPECT_EQ(record_before, read_file(record)) << c.name;
  }
}

// An output that reaches a file the run reads is a usage error before
// anything is shown: the text base and the record stay as they were.
TEST(OutputsThatAreInputs, AreUsageErrorsAndTheTextBaseStaysAsItWas) {
  struct Case {
    std::vector<std::string> args;  // DIR stands for the folder
    int want_status;
    std::string want_err;           // after "affinity: "
  };
  const Case kCases[] = {
      {{"--printer", "DIR/tb/2P1.NTX"}, 2, "--printer DIR/tb/2P1.NTX: is the text base file DIR/tb/2P1.NTX"},
      {{"--printer", "DIR/tb/2P4A.INX", "--printer-format", "pdf"}, 2,
       "--printer DIR/tb/2P4A.INX: is the text base file DIR/tb/2P4A.INX"},
      {{"--printer", "DIR/p.out", "--screen-log", "DIR/tb/WORDS.TXT"}, 2,
       "--screen-log DIR/tb/WORDS.TXT: is the text base file DIR/tb/WORDS.TXT"},
      {{"--printer", "DIR/p.out", "--out", "DIR/tb/../tb/6P1A.INX"}, 2,
       "--out DIR/tb/../tb/6P1A.INX: is the text base file DIR/tb/6P1A.INX"},
      {{"--printer", "DIR/words.link"}, 2, "--printer DIR/words.link: is the text base file DIR/tb/WORDS.TXT"},
      // The same file by another name (a hard link).
      {{"--printer", "DIR/text.other"}, 2, "--printer DIR/text.other: is the text base file DIR/tb/3P3.NTX"},
      {{"--printer", "DIR/record.other"}, 2, "--printer DIR/record.other: is the record DIR/record.json"},
      // The record as --printer when --out names another file: still an input.
      {{"--printer", "DIR/record.json", "--out", "DIR/o.json"}, 2,
       "--printer DIR/record.json: is the record DIR/record.json"},
      // A new file in the text base's folder is no input.
      {{"--printer", "DIR/tb/printout.prn"}, 0, ""},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const std::string record = sample_record_with(dir, kPrinted);
    fs::create_directory(dir / "tb");
    for (const auto& entry : fs::directory_iterator(testing_support::sample_textbase()))
      fs::copy_file(entry.path(), dir / "tb" / entry.path().filename());
    fs::create_symlink(dir / "tb/WORDS.TXT", dir / "words.link");
    fs::create_hard_link(dir / "tb/3P3.NTX", dir / "text.other");
    fs::create_hard_link(record, dir / "record.other");
    const auto base_before = testing_support::folder_content(dir / "tb");
    const std::string before = read_file(record);
    std::vector<std::string> args = {"report", record, "--textbase", (dir / "tb").string()};
    for (std::string arg : c.args) {
      for (std::size_t at; (at = arg.find("DIR")) != std::string::npos;) arg.replace(at, 3, dir.path().string());
      args.push_back(arg);
    }
    args.insert(args.end(), {"--keys", "", "--today", kToday});
    const auto r = testing_support::run_affinity(args);
    std::string want_err = c.want_err;
    for (std::size_t at; (at = want_err.find("DIR")) != std::string::npos;) want_err.replace(at, 3, dir.path().string());
    EXPECT_EQ(c.want_status, r.status) << c.args.back() << ": " << r.err;
    if (c.want_status == 0) continue;
    EXPECT_EQ("affinity: " + want_err + "\n", r.err);
    EXPECT_TRUE(base_before == testing_support::folder_content(dir / "tb")) << want_err << ": the text base was changed";
    EXPECT_EQ(before, read_file(record)) << want_err;
    EXPECT_FALSE(fs::exists(dir / "p.out")) << want_err << ": the printer was opened";
  }
}

}  // namespace

}  // namespace affinity
