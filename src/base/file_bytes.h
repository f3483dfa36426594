#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

#include "base/file_descriptor.h"

struct stat;

// Reading files with plain system calls: one open, one sized read, no
// stream machinery. The one way the module reads a file: the text base's,
// its sources, the dictionary, the record.
namespace affinity::base {

// What tells that a file is still the one that was read: a file replaced
// has another device or inode, one written in place another size or
// modification time.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity identity_of(const struct stat& status);

// A file as read_regular_file gives it.
struct FileBytes {
  std::string bytes;     // the file's bytes, at most the bound
  std::size_t size = 0;  // the file's size: more than bytes.size() when cut at the bound
  // Empty when read; else why not, to follow "PATH: ": "missing", "not a
  // regular file", "cannot be read" (a folder), "cannot be read: REASON".
  std::string fault;
  int error = 0;  // the errno behind a fault other than "not a regular file"
  FileIdentity identity;  // of the file as it was read
  bool cut() const { return size > bytes.size(); }
};

// No bound but the file's own size, for read_regular_file.
inline constexpr std::size_t kWholeFile = std::numeric_limits<std::size_t>::max() / 4;

// Reads the regular file at `path` (links followed), at most its first
// `max_bytes` bytes: what a format can address, or what a reader takes.
// Anything else (a FIFO, a device such as /dev/zero, a socket, a folder) is
// refused without waiting on it or reading from it.
FileBytes read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

// A file open for reading; closed when the handle goes out of scope.
class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  explicit ReadOnlyFile(const char* path);  // check is_open() after

  // Takes over an open file descriptor.
  static ReadOnlyFile adopt(int fd) {
    ReadOnlyFile file;
    file.fd_ = FileDescriptor(fd);
    return file;
  }

  bool is_open() const { return fd_.is_open(); }
  int fd() const { return fd_.get(); }

 private:
  FileDescriptor fd_;
};

// The two steps of read_regular_file, for a reader that holds the file open
// in between (to lock it): the open, which gives a file that is not open and
// sets `out.fault` when the path is no regular file, else `out.identity`; the
// read from its start, of the size the open found (a file written meanwhile is
// read to its end all the same, and its identity taken again).
ReadOnlyFile open_regular_file(const std::filesystem::path& path, FileBytes& out);
void read_open_file(const ReadOnlyFile& file, std::size_t max_bytes, FileBytes& out);

}  // namespace affinity::base
