#include "console/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "affinity/errors.h"
#include "base/file_replace.h"
#include "console/end_signals.h"

namespace affinity::console {
namespace {

constexpr int kReaderPollMs = 20;   // how often a FIFO without reader is tried again
constexpr auto kSayWaitingAfter = std::chrono::seconds(1);
constexpr int kRoomWaitMs = 100;    // longest wait for room before noted signals are looked at

}  // namespace

base::Result<OutputFile> OutputFile::open(const std::string& path, int open_flags, const char* what,
                                          const WaitingForReader& waiting) {
  if (const auto why = base::link_not_to_follow(path)) return base::Fault{path + ": " + *why};
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | open_flags;
  const auto started = std::chrono::steady_clock::now();
  bool said_waiting = false;
  for (;;) {
    // Without O_NONBLOCK the open of a FIFO without reader would wait in the
    // kernel, where no signal could be acted on.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK, 0666);
    if (fd >= 0) {
      struct stat status {};
      const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
      // Writes wait again (a regular file's never do): the file status flags
      // are the open's, but for O_NONBLOCK.
      if (!regular) ::fcntl(fd, F_SETFL, open_flags & O_APPEND);
      return OutputFile(fd, path, regular, regular && (open_flags & (O_TRUNC | O_APPEND)) == 0);
    }
    const int error = errno;
    struct stat status {};
    const bool fifo_without_reader = error == ENXIO && ::stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
    if (error != EINTR && !fifo_without_reader)
      return base::Fault{path + ": cannot open the " + what + ": " + base::errno_text(error)};
    stop_on_end_signal();
    if (!said_waiting && std::chrono::steady_clock::now() - started >= kSayWaitingAfter) {
      if (waiting) waiting(path);
      said_waiting = true;
    }
    ::poll(nullptr, 0, kReaderPollMs);
  }
}

base::Result<OutputFile> OutputFile::standard_output() {
  const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return base::Fault{std::string("standard output: cannot be written: ") + base::errno_text(errno)};
  struct stat status {};
  const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  return OutputFile(fd, "standard output", regular, false);
}

OutputFile::OutputFile(int fd, std::string path, bool regular, bool written_over)
    : fd_(fd), path_(std::move(path)), regular_(regular), written_over_(written_over) {}

int OutputFile::end() {
  if (!written_over_ || !fd_.is_open()) return 0;
  // Ended there already, and nothing written since (the front end's end of
  // the pages, then the printer's as it goes).
  if (ended_at_ == written_) return 0;
  // A printout as long as the one before it (the same record printed again)
  // needs no cut.
  struct stat status {};
  if (::fstat(fd_.get(), &status) != 0 || status.st_size > written_) {
    while (::ftruncate(fd_.get(), written_) != 0) {
      if (errno != EINTR) return errno;
    }
  }
  ended_at_ = written_;
  return 0;
}

void OutputFile::empty() {
  if (regular_ && fd_.is_open() && ::ftruncate(fd_.get(), 0) == 0) written_ = 0;
}

int OutputFile::write_all(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t chunk = bytes.size() - done;
    if (!regular_) {
      // Waits for room in steps; then writes no more than a pipe takes at
      // once, so that the write itself does not wait.
      struct pollfd ready {fd_.get(), POLLOUT, 0};
      const int got = ::poll(&ready, 1, kRoomWaitMs);
      if (got < 0 && errno != EINTR) return errno;
      if (got <= 0) {
        stop_on_end_signal();
        continue;
      }
      chunk = std::min<std::size_t>(chunk, PIPE_BUF);
    }
    const ssize_t put = ::write(fd_.get(), bytes.data() + done, chunk);
    if (put < 0) {
      const int error = errno;
      // A reader that went away sends SIGPIPE: where that ends the process
      // (not ignored), the run ends by it, as by any end signal.
      if (error == EPIPE) stop_on_end_signal();
      if (error != EINTR && error != EAGAIN) return error;
      stop_on_end_signal();
      continue;
    }
    if (put == 0) return EIO;
    done += static_cast<std::size_t>(put);
    written_ += put;
  }
  return 0;
}

namespace {

// How write_whole_output writes what is at `path`.
enum class WholeRoute {
  kReplaced,       // a regular file, or nothing yet: the path itself is replaced
  kEndReplaced,    // a chain of links to a regular file, or to nothing yet: the file at its end
  kWrittenInPlace  // a device, a pipe, or what cannot be looked up (the open says why)
};

WholeRoute whole_route(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT ? WholeRoute::kReplaced : WholeRoute::kWrittenInPlace;
  if (S_ISREG(status.st_mode)) return WholeRoute::kReplaced;
  if (!S_ISLNK(status.st_mode)) return WholeRoute::kWrittenInPlace;
  // Emptying the file at the end of the chain and writing it in place would
  // leave it empty, or half written, when the write fails (a full disk).
  if (::stat(path.c_str(), &status) != 0) return errno == ENOENT ? WholeRoute::kEndReplaced : WholeRoute::kWrittenInPlace;
  return S_ISREG(status.st_mode) ? WholeRoute::kEndReplaced : WholeRoute::kWrittenInPlace;
}

}  // namespace

void write_whole_output(const std::string& path, std::string_view bytes, const char* what,
                        const WaitingForReader& waiting) {
  const WholeRoute route = whole_route(path);
  if (route != WholeRoute::kWrittenInPlace) {
    if (route == WholeRoute::kEndReplaced) {
      if (const auto why = base::link_not_to_follow(path)) throw RunError(path + ": " + *why);
    }
    base::ReplaceOptions options;
    options.links = route == WholeRoute::kEndReplaced ? base::Links::kFollowed : base::Links::kNotFollowed;
    base::replace_file(path, bytes, options);
    return;
  }
  OutputFile file = OutputFile::open(path, O_TRUNC, what, waiting).or_throw<RunError>();
  int error = file.write_all(bytes);
  if (error != 0) file.empty();
  if (error == 0) error = file.close();
  if (error != 0) throw RunError(path + ": cannot write the " + what + ": " + base::errno_text(error));
}

void check_whole_output(const std::string& path) {
  const WholeRoute route = whole_route(path);
  if (route == WholeRoute::kReplaced) {
    base::check_replace_target(path, base::Links::kNotFollowed);
    return;
  }
  if (route == WholeRoute::kEndReplaced) {
    if (const auto why = base::link_not_to_follow(path)) throw InputError(path + ": " + *why);
    base::check_replace_target(path, base::Links::kFollowed);
    return;
  }
  if (const auto why = base::in_place_refusal(path)) throw InputError(path + ": " + *why);
}

}  // namespace affinity::console
