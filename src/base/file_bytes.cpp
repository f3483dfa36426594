#include "base/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace affinity::base {

ReadOnlyFile::ReadOnlyFile(const char* path) : fd_(::open(path, O_RDONLY | O_CLOEXEC)) {}

ReadOnlyFile open_regular_file(const std::filesystem::path& path, FileBytes& out) {
  auto cannot_read = [&](int error) {
    out.fault = "cannot be read: " + errno_text(error);
    out.error = error;
    return ReadOnlyFile();
  };
  // O_NONBLOCK: opening a FIFO that no one writes would wait.
  ReadOnlyFile file = ReadOnlyFile::adopt(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.is_open()) {
    const int error = errno;
    // A socket cannot be opened at all.
    struct stat status {};
    if (error == ENXIO && ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      out.fault = "not a regular file";
      return file;
    }
    if (error != ENOENT) return cannot_read(error);
    out.fault = "missing";
    out.error = ENOENT;
    return file;
  }
  struct stat status {};
  if (::fstat(file.fd(), &status) != 0) return cannot_read(errno);
  if (S_ISDIR(status.st_mode)) {
    out.fault = "cannot be read";
    out.error = EISDIR;
    return ReadOnlyFile();
  }
  if (!S_ISREG(status.st_mode)) {
    out.fault = "not a regular file";
    return ReadOnlyFile();
  }
  out.identity = identity_of(status);
  return file;
}

void read_open_file(const ReadOnlyFile& file, std::size_t max_bytes, FileBytes& out) {
  // The size is the one the open took; a file that is no longer that size
  // (written meanwhile) is read to its end all the same and taken again.
  const std::size_t expected = static_cast<std::size_t>(out.identity.size);
  // One byte more than the file holds (within the bound), so that the read
  // comes up short at its end.
  std::size_t room = std::min(expected, max_bytes) + 1;
  out.bytes.resize(room);
  std::size_t have = 0;
  for (;;) {
    const ssize_t got = ::read(file.fd(), out.bytes.data() + have, room - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      out.error = errno;
      out.fault = "cannot be read: " + errno_text(out.error);
      out.bytes.clear();
      return;
    }
    have += static_cast<std::size_t>(got);
    // A regular file reads short only at its end.
    if (got == 0 || have < room) break;
    if (room > max_bytes) break;  // the byte past the bound shows the file is cut
    // Grown since the open: on, up to the bound.
    room = std::min(room * 2, max_bytes + 1);
    out.bytes.resize(room);
  }
  out.size = expected;
  if (have != std::min(expected, max_bytes) + (expected > max_bytes ? 1 : 0)) {
    struct stat status {};
    if (::fstat(file.fd(), &status) == 0) {
      out.identity = identity_of(status);
      out.size = static_cast<std::size_t>(status.st_size);
    }
  }
  // A file that grew while it was read counts what was seen.
  out.size = std::max(out.size, have);
  out.bytes.resize(std::min(have, max_bytes));
}

FileBytes read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
  FileBytes out;
  const ReadOnlyFile file = open_regular_file(path, out);
  if (file.is_open()) read_open_file(file, max_bytes, out);
  return out;
}

FileIdentity identity_of(const struct stat& status) {
  FileIdentity identity;
  identity.device = static_cast<std::uint64_t>(status.st_dev);
  identity.inode = static_cast<std::uint64_t>(status.st_ino);
  identity.size = static_cast<std::int64_t>(status.st_size);
  identity.modified_seconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
  identity.modified_nanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec);
  return identity;
}

}  // namespace affinity::base
