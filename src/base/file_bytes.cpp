#include "base/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace base {

ReadOnlyFile::ReadOnlyFile(const char* path) : fd_(::open(path, O_RDONLY | O_CLOEXEC)) {}

ReadOnlyFile::~ReadOnlyFile() {
  if (fd_ >= 0) ::close(fd_);
}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool ReadOnlyFile::read_rest(std::string& bytes) const {
  bytes.clear();
  if (fd_ < 0) return false;
  struct stat status {};
  const bool regular = ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode);
  // One byte more than the file holds, so a regular file's read comes up
  // short at its end and no second read is needed to see the end.
  std::size_t room = regular && status.st_size > 0 ? static_cast<std::size_t>(status.st_size) + 1 : 4096;
  std::size_t have = 0;
  bytes.resize(room);
  for (;;) {
    const ssize_t got = ::read(fd_, bytes.data() + have, room - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      bytes.clear();
      return false;
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
    if (regular && have < room) break;  // a regular file reads short only at its end
    if (have == room) {
      room *= 2;
      bytes.resize(room);
    }
  }
  bytes.resize(have);
  return true;
}

}  // namespace base
