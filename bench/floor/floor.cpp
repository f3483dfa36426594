// The floor of `affinity report` for the printed sample record: the files the
// report reads, read as it reads them; the printout written to the printer
// file; the record handed back replaced as one durable step, system call for
// system call as base::FileReplacement does it. What the report works out in
// between is left out: the printout, the status line and the record written
// back are the bytes of a run of the sample captured when this was built
// (floor_data.cpp). So the time of this program is what the report's I/O
// costs by itself, and the report's time over it is its own work.
//
//   affinity_floor RECORD TEXTBASE_DIR PRINTOUT [OUT]
//
// OUT (default RECORD) is replaced as `--out` is; a record replaced in place
// is first checked unchanged since it was read, as the report checks it.
//
// No exceptions, no iostreams, no allocation but the input buffers: nothing
// that a start of the program would pay for.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "floor_data.h"

namespace {

// The text base files the printed sample's report reads, in the order it
// reads them: the dictionary, then the index and text of each base the
// report's chapters name.
constexpr const char* kTextBaseFiles[] = {
    "WORDS.TXT", "6P1A.INX", "6P1A.NTX", "2P2.INX",  "2P2.NTX",  "2P1.INX",  "2P1.NTX",  "2P4A.INX",
    "2P4A.NTX",  "2P6.INX",  "2P6.NTX",  "3P2A.INX", "3P2A.NTX", "3P3.INX",  "3P3.NTX",
};

[[noreturn]] void fail(const char* path, const char* what) {
  std::fprintf(stderr, "affinity_floor: %s: %s: %s\n", path, what, std::strerror(errno));
  std::exit(1);
}

void join(char* out, const char* folder, const char* name) {
  if (std::snprintf(out, PATH_MAX, "%s/%s", folder, name) >= PATH_MAX) {
    errno = ENAMETOOLONG;
    fail(name, "cannot be named");
  }
}

// Reads the open file whole as the report does: its size, then one read of
// the size and a byte (a regular file reads short only at its end).
void read_whole(int fd, const char* path, const struct stat& status) {
  std::size_t size = static_cast<std::size_t>(status.st_size) + 1;
  char* bytes = static_cast<char*>(std::malloc(size));
  std::size_t have = 0;
  for (;;) {
    if (!bytes) fail(path, "cannot be held");
    const ssize_t got = ::read(fd, bytes + have, size - have);
    if (got < 0) fail(path, "cannot be read");
    have += static_cast<std::size_t>(got);
    if (have < size) break;
    size *= 2;  // it grew meanwhile
    bytes = static_cast<char*>(std::realloc(bytes, size));
  }
}

void write_whole(int fd, const char* path, const unsigned char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, bytes, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) fail(path, "cannot be written");
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
}

// The extended attributes of `from` given to the open file `to`.
void copy_attributes(const char* from, int to, const char* temporary) {
  char names[65536];
  const ssize_t size = ::listxattr(from, names, sizeof names);
  if (size < 0 && (errno == ENOTSUP || errno == ENOSYS)) return;
  if (size < 0) fail(from, "cannot list its extended attributes");
  for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    char value[65536];
    const ssize_t length = ::getxattr(from, names + at, value, sizeof value);
    if (length < 0 || ::fsetxattr(to, names + at, value, static_cast<std::size_t>(length), 0) != 0) {
      ::unlink(temporary);
      fail(from, "cannot keep its extended attributes");
    }
  }
}

// Replaces `target` with `bytes`: a file beside it with the old one's owner,
// mode and attributes, written and synced, renamed over it, the folder synced.
void replace_file(const char* target, const unsigned char* bytes, std::size_t size, const struct stat* unchanged_since) {
  char folder[PATH_MAX];
  const char* slash = std::strrchr(target, '/');
  const char* name = slash ? slash + 1 : target;
  if (!slash) {
    std::strcpy(folder, ".");
  } else {
    const std::size_t length = slash == target ? 1 : static_cast<std::size_t>(slash - target);
    std::memcpy(folder, target, length);
    folder[length] = '\0';
  }
  char leaf[NAME_MAX + 16];
  std::snprintf(leaf, sizeof leaf, ".%s.XXXXXX", name);
  char temporary[PATH_MAX];
  join(temporary, folder, leaf);

  struct stat existing {};
  const bool exists = ::stat(target, &existing) == 0;
  const bool read_only = ::geteuid() == 0 ? (existing.st_mode & 0222) == 0
                                           : ::faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) != 0;
  if (exists && read_only) {
    errno = EACCES;
    fail(target, "cannot be replaced");
  }
  const int fd = ::mkostemp(temporary, O_CLOEXEC);
  if (fd < 0) fail(folder, "cannot be written");
  mode_t mode = 0;
  if (exists) {
    mode = existing.st_mode & 07777;
    const bool other_owner = existing.st_uid != ::geteuid();
    if ((other_owner || existing.st_gid != ::getegid()) &&
        ::fchown(fd, other_owner ? existing.st_uid : static_cast<uid_t>(-1), existing.st_gid) != 0) {
      ::unlink(temporary);
      fail(target, "cannot keep its owner and group");
    }
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) {
    ::unlink(temporary);
    fail(target, "cannot keep its permissions");
  }
  if (exists) copy_attributes(target, fd, temporary);

  write_whole(fd, temporary, bytes, size);
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    ::unlink(temporary);
    fail(temporary, "cannot be written");
  }
  if (unchanged_since) {
    struct stat now {};
    if (::stat(target, &now) != 0 || now.st_dev != unchanged_since->st_dev || now.st_ino != unchanged_since->st_ino ||
        now.st_size != unchanged_since->st_size || now.st_mtim.tv_sec != unchanged_since->st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != unchanged_since->st_mtim.tv_nsec) {
      ::unlink(temporary);
      errno = EBUSY;
      fail(target, "changed by another program meanwhile");
    }
  }
  if (::rename(temporary, target) != 0) {
    ::unlink(temporary);
    fail(target, "cannot be replaced");
  }
  const int folder_fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: affinity_floor RECORD TEXTBASE_DIR PRINTOUT [OUT]\n");
    return 2;
  }
  const char* record_path = argv[1];
  const char* textbase = argv[2];
  const char* printout_path = argv[3];
  const char* out_path = argc == 5 ? argv[4] : record_path;

  // The record, held open and locked until the end, as the report holds it.
  const int record = ::open(record_path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (record < 0) fail(record_path, "cannot be read");
  struct stat record_status {};
  if (::fstat(record, &record_status) != 0) fail(record_path, "cannot be read");
  if (::flock(record, LOCK_EX | LOCK_NB) != 0) fail(record_path, "is in use");
  read_whole(record, record_path, record_status);

  for (const char* name : kTextBaseFiles) {
    char path[PATH_MAX];
    join(path, textbase, name);
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) fail(path, "cannot be read");
    read_whole(fd, path, status);
    ::close(fd);
  }

  // The printout is written over the file from its start and the file cut
  // where the printout ends, as the report writes it.
  const int printout = ::open(printout_path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (printout < 0) fail(printout_path, "cannot be written");
  write_whole(printout, printout_path, floor_data::kPrintout, floor_data::kPrintoutSize);
  struct stat printed {};
  if (::fstat(printout, &printed) != 0) fail(printout_path, "cannot be written");
  if (S_ISREG(printed.st_mode) && static_cast<std::size_t>(printed.st_size) > floor_data::kPrintoutSize &&
      ::ftruncate(printout, static_cast<off_t>(floor_data::kPrintoutSize)) != 0) {
    fail(printout_path, "cannot be cut to the printout");
  }

  char status_line[PATH_MAX + 64];
  const int length = std::snprintf(status_line, sizeof status_line, "%s%s\n", floor_data::kStatusLead, printout_path);
  write_whole(STDERR_FILENO, "standard error", reinterpret_cast<const unsigned char*>(status_line),
              static_cast<std::size_t>(length));

  replace_file(out_path, floor_data::kRecord, floor_data::kRecordSize, out_path == record_path ? &record_status : nullptr);
  ::close(printout);
  ::close(record);
  return 0;
}
