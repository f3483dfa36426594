#pragma once

#include <string>
#include <string_view>

// Open files at the level of the system's calls: the one holder of a file
// descriptor, and the system's text for its errors.
namespace affinity::base {

// The system's text for an errno value: "Permission denied".
std::string errno_text(int error);

// An open file descriptor, closed when the holder goes (or is given another).
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}  // takes it over; -1: none
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int get() const { return fd_; }
  // Closes now; gives 0, or the errno of a failed close (a write that the
  // system could not finish shows here).
  int close();

 private:
  int fd_ = -1;
};

// Writes every byte to the open file `fd`, again after an interrupted write.
// Gives 0, or the errno of the write that failed.
int write_whole(int fd, std::string_view bytes);

}  // namespace affinity::base
