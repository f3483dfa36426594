/*
 * Closes a held descriptor once, with -1 marking an empty holder, and hands failures back as errno
 * values.
 */
#include "base/file_descriptor.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace affinity::base {

std::string errno_text(int error) { return std::strerror(error); }

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

int FileDescriptor::close() {
  if (fd_ < 0) return 0;
  const int result = ::close(fd_);
  // Cleared even when the close failed, so the destructor cannot close a number since reused.
  fd_ = -1;
  return result == 0 ? 0 : errno;
}

int write_whole(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    // A write may be short: after 4 of 10 bytes, the next takes 6 from offset 4.
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

}  // namespace affinity::base
