// Whole-program runs on inputs that are not files, never end, are larger
// than their format holds, or change while the report runs: an input error
// naming the file before anything is shown, never a hang or a crash, and a
// run that shows only what was checked.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/program.h"

namespace affinity {

namespace {

using testing_support::ProgramResult;
using testing_support::read_file;
using testing_support::run_affinity;
using testing_support::sample_record_with;
using testing_support::TempDir;
using testing_support::write_file;
using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

using testing_support::kToday;

// Puts a listening socket at `path`.
int make_socket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return -1;
  ::listen(fd, 1);
  return fd;
}

TEST(InputsThatAreNotRegularFiles, AreInputErrorsNamingTheFile) {
  // Each case puts something in the place of one input: the record, a file
  // of the copied sample text base, or its WORDS.TXT.
  enum class Kind { kFifo, kLinkToZero, kLinkToRandom, kSocket };
  struct Case {
    const char* file;  // "record.json" or a file of the folder "base"
    Kind kind;
  };
  const Case kCases[] = {
      {"record.json", Kind::kFifo},     {"record.json", Kind::kLinkToZero},  {"record.json", Kind::kSocket},
      {"base/WORDS.TXT", Kind::kFifo},  {"base/WORDS.TXT", Kind::kLinkToRandom},
      {"base/2P1.NTX", Kind::kLinkToZero}, {"base/6P1A.INX", Kind::kFifo}, {"base/3P3.NTX", Kind::kSocket},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    fs::copy(testing_support::sample_textbase(), dir / "base");
    sample_record_with(dir, Json::object());
    const fs::path place = dir / c.file;
    fs::remove(place);
    int socket_fd = -1;
    switch (c.kind) {
      case Kind::kFifo: ASSERT_EQ(0, ::mkfifo(place.c_str(), 0600)); break;
      case Kind::kLinkToZero: fs::create_symlink("/dev/zero", place); break;
      case Kind::kLinkToRandom: fs::create_symlink("/dev/urandom", place); break;
      case Kind::kSocket: socket_fd = make_socket(place); ASSERT_GE(socket_fd, 0); break;
    }
    const ProgramResult r = run_affinity({"report", (dir / "record.json").string(), "--textbase",
                                          (dir / "base").string(), "--keys", "END", "--screen-log",
                                          (dir / "screen.log").string(), "--today", kToday});
    if (socket_fd >= 0) ::close(socket_fd);
    EXPECT_EQ(2, r.status) << c.file << ": " << r.err;
    EXPECT_NE(std::string::npos, r.err.find(place.string() + ": not a regular file\n")) << c.file << ": " << r.err;
    EXPECT_FALSE(fs::exists(dir / "screen.log")) << c.file << ": a screen was shown";
  }
}

TEST(InputsPastWhatTheirFormatHolds, AreInputErrorsNamingTheFile) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir)> grow;
    std::string want;  // after "affinity: "; DIR is the run's folder, SIZE the record's size
  };
  const Case kCases[] = {
      {"a record of 17 MiB",
       [](const fs::path& dir) {
         std::string record = read_file(dir / "record.json");
         record.insert(record.rfind('}'), ", \"caller_notes\": \"" + std::string(17 << 20, 'x') + "\"");
         write_file(dir / "record.json", record);
       },
       "DIR/record.json: SIZE bytes, more than a record may hold (16777216)"},
      {"an index past what its 16-bit record count addresses",
       [](const fs::path& dir) {
         std::string index = read_file(dir / "base/2P6.INX");
         index.resize(327680, ' ');
         write_file(dir / "base/2P6.INX", index);
       },
       "text base DIR/base: DIR/base/2P6.INX: 327680 bytes, more than 327670"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    fs::copy(testing_support::sample_textbase(), dir / "base");
    sample_record_with(dir, Json::object());
    c.grow(dir.path());
    const ProgramResult r = run_affinity({"report", (dir / "record.json").string(), "--textbase",
                                          (dir / "base").string(), "--keys", "END", "--today", kToday});
    std::string want = c.want;
    for (std::size_t at; (at = want.find("DIR")) != std::string::npos;) want.replace(at, 3, dir.path().string());
    if (const std::size_t at = want.find("SIZE"); at != std::string::npos)
      want.replace(at, 4, std::to_string(fs::file_size(dir / "record.json")));
    EXPECT_EQ(2, r.status) << c.name;
    EXPECT_EQ("affinity: " + want + "\n", r.err) << c.name;
  }
}

// The text base is damaged while a printed report runs, after the check
// before anything is shown: the printout is the one of the intact base, as
// the run prints from the bytes it checked. The printer is a FIFO that the
// test reads: the start codes fill it, so the run waits there, before its
// first passage, until the base is damaged and the test reads on.
TEST(TextBaseReplacedWhileTheReportRuns, ThePrintoutIsTheCheckedOne) {
  TempDir dir;
  fs::copy(testing_support::sample_textbase(), dir / "base");
  const std::string record = sample_record_with(
      dir, Json{{"output_device", "P"}, {"printer_start_codes", std::string(200000, 'x')}});
  const std::vector<std::string> args = {"report", record, "--textbase", (dir / "base").string(), "--out",
                                         (dir / "out.json").string(), "--keys", "", "--today", kToday};

  std::vector<std::string> intact_args = args;
  intact_args.insert(intact_args.end(), {"--printer", (dir / "intact.prn").string()});
  ASSERT_EQ(0, run_affinity(intact_args).status);

  const fs::path fifo = dir / "prn";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::vector<std::string> run_args = args;
  run_args.insert(run_args.end(), {"--printer", fifo.string()});
  const pid_t pid = testing_support::start_affinity(run_args, STDERR_FILENO, dir / "err");
  pollfd ready{reader, POLLIN, 0};
  ASSERT_EQ(1, ::poll(&ready, 1, 60000)) << "nothing was printed";
  for (const auto& entry : fs::directory_iterator(dir / "base")) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && (name.ends_with(".NTX") || name.ends_with(".INX")))
      write_file(entry.path(), std::string(read_file(entry.path()).size(), '\x7f'));
  }
  ::fcntl(reader, F_SETFL, 0);  // blocking reads from here on
  std::string printed;
  char buffer[65536];
  for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;) printed.append(buffer, static_cast<std::size_t>(got));
  ::close(reader);
  EXPECT_EQ(0, testing_support::wait_for_exit(pid)) << read_file(dir / "err");
  EXPECT_EQ(read_file(dir / "intact.prn"), printed);
}

}  // namespace

namespace {

// A record that brings its own dictionary, shorter than the text base's codes
// reach: the record's member is at fault, not the text base.
TEST(RecordDictionary, ShorterThanTheTextBaseNeedsNamesTheMember) {
  TempDir dir;
  const std::string record = sample_record_with(dir, Json{{"word_dictionary", Json::array({"a", "b", "c"})}});
  const ProgramResult r = testing_support::run_affinity_report(record, "END");
  EXPECT_EQ(2, r.status);
  const std::string want = "affinity: " + record + ": word_dictionary: 3 entries, fewer than the text base " +
                           testing_support::sample_textbase().string() + " uses: ";
  EXPECT_EQ(want, r.err.substr(0, want.size())) << r.err;
}

}  // namespace

}  // namespace affinity
