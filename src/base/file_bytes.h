#pragma once

#include <string>

// Reading the text base's files with plain system calls: one open, one sized
// read, no stream machinery.
namespace base {

// A file open for reading; closed when the handle goes out of scope.
class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  explicit ReadOnlyFile(const char* path);  // check is_open() after
  ~ReadOnlyFile();
  ReadOnlyFile(ReadOnlyFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Every byte from the file's position to its end into `bytes`; false when a
  // read fails (such as for a folder).
  bool read_rest(std::string& bytes) const;

 private:
  int fd_ = -1;
};

}  // namespace base
