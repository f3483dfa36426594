// The record write-back killed at any point: the record is then the old one
// or the new one, whole, and nothing but the writer's own temporary files is
// left beside it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "affinity/errors.h"
#include "record/record_file.h"
#include "support/program.h"

namespace affinity {

namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;
using Clock = std::chrono::steady_clock;

// Starts `affinity report` on the record, headless, ending at the first prompt.
pid_t start_report(const std::filesystem::path& record) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::string exe = AFFINITY_EXE;
    std::vector<std::string> args = {exe, "report", record.string(), "--keys", "END", "--today", testing_support::kToday};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

int wait_status(pid_t pid) {
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

// The sample record with a large member of the calling program's, so that
// reading, rendering and writing it take a while.
std::string large_record() {
  auto record = nlohmann::ordered_json::parse(read_file(testing_support::sample_record()));
  nlohmann::ordered_json notes = nlohmann::ordered_json::array();
  for (int i = 0; i < 20000; ++i) notes.push_back("calling program note " + std::to_string(i) + std::string(60, 'x'));
  record["caller_notes"] = notes;
  return record.dump(2) + "\n";
}

TEST(RecordWriteBack, KilledAtAnyPointLeavesTheOldOrTheNewRecordWhole) {
  TempDir dir;
  const auto record = dir / "record.json";
  const std::string old_text = large_record();

  // The record as an uninterrupted run hands it back, and how long that run takes.
  write_file(record, old_text);
  const auto start = Clock::now();
  ASSERT_EQ(0, wait_status(start_report(record)));
  const auto whole_run = Clock::now() - start;
  const std::string new_text = read_file(record);
  ASSERT_NE(old_text, new_text);

  // Kills spread over the whole run, most of them towards its end where the
  // record is written.
  const std::regex temporary(R"(\.record\.json\.[A-Za-z0-9]{6})");
  const int kills = 20;
  int left_temporary = 0;
  int handed_back = 0;
  for (int k = 0; k < kills; ++k) {
    write_file(record, old_text);
    const double share = k < 4 ? k / 8.0 : 0.5 + 0.7 * (k - 4) / (kills - 4);
    const pid_t pid = start_report(record);
    std::this_thread::sleep_for(std::chrono::duration_cast<Clock::duration>(whole_run * share));
    kill(pid, SIGKILL);
    wait_status(pid);

    const std::string text = read_file(record);
    EXPECT_TRUE(text == old_text || text == new_text) << "kill " << k << ": the record is neither, "
                                                      << text.size() << " bytes";
    EXPECT_NO_THROW(record::read_record_file(record)) << "kill " << k;
    if (text == new_text) ++handed_back;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name == "record.json") continue;
      EXPECT_TRUE(std::regex_match(name, temporary)) << "kill " << k << " left " << name;
      ++left_temporary;
      std::filesystem::remove(entry.path());
    }
  }
  // A kill inside the write leaves the writer's temporary file (it cannot
  // remove it); it is hidden and never read as a record.
  RecordProperty("temporary_files_left", left_temporary);
  RecordProperty("kills_after_the_write", handed_back);
}

// A handed-back record sent to something that is not a regular file (here a
// pipe; /dev/null is the common case) goes into it; the pipe stays a pipe.
TEST(RecordWriteBack, AnOutputThatIsNotARegularFileIsWrittenToNotReplaced) {
  TempDir dir;
  const auto pipe = dir / "out.fifo";
  ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
  // The read end is open before the run, so the program's write does not
  // wait; the record fits in the pipe's buffer.
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const auto r = testing_support::run_affinity({"report", testing_support::sample_record().string(), "--out",
                                                pipe.string(), "--keys", "END", "--today", testing_support::kToday});
  std::string received;
  char buffer[4096];
  for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<std::size_t>(got));
  ::close(reader);

  EXPECT_EQ(0, r.status) << r.err;
  struct stat after {};
  ASSERT_EQ(0, ::stat(pipe.c_str(), &after));
  EXPECT_TRUE(S_ISFIFO(after.st_mode)) << "the pipe was replaced";
  EXPECT_NO_THROW(record::parse_record(received, "received")) << received;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ("out.fifo", entry.path().filename().string()) << "left beside it";
}

}  // namespace

}  // namespace affinity
