#include "base/file_replace.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <vector>

#include "affinity/errors.h"
#include "base/fault.h"

namespace affinity::base {
namespace {

std::filesystem::path folder_of(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

bool is_one_of_my_groups(gid_t group) {
  if (group == ::getegid()) return true;
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
  const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
  groups.resize(static_cast<std::size_t>(std::max(count, 0)));
  return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// What an empty path is told, with no path to name.
constexpr const char* kEmptyPath = "an empty path names no file";

// Where the system keeps a file's access control list.
constexpr const char* kAccessList = "system.posix_acl_access";

std::string mode_text(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// A file that its owner made read-only: no one may write it (root's view)
// or the user may not.
bool is_read_only(const std::filesystem::path& path, const struct stat& file, uid_t user) {
  if (user == 0) return (file.st_mode & 0222) == 0;
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

std::string read_only_refusal(const struct stat& file) {
  return "cannot be replaced: it is read-only (mode " + mode_text(file.st_mode) + ")";
}

// Where a walk along a chain of symbolic links stopped, and what it learnt
// of the file there.
struct ChainEnd {
  std::filesystem::path at;
  bool known = false;   // else its status is to be looked up (a link that could not be read)
  bool exists = false;
  struct stat status {};
};

// Told of each link on a chain, with its status; false stops the walk there.
using LinkVisit = std::function<bool(const std::filesystem::path& link, const struct stat& status)>;

// The one walk along a chain of symbolic links, from `path` (the path itself
// when it is no link) to its end: where a link could not be read, or where
// `visit` stopped it; the folders on the way are not resolved. The fault
// "PATH: more than 40 symbolic links in a chain" for a longer chain, as the
// system refuses one (every link of it is visited first).
Result<ChainEnd> walk_links(const std::filesystem::path& path, const LinkVisit& visit = {}) {
  constexpr int kMaxLinks = 40;  // as the system allows on the way to a file
  ChainEnd end;
  end.at = path;
  for (int links = 0;; ++links) {
    const bool there = ::lstat(end.at.c_str(), &end.status) == 0;
    if (!there || !S_ISLNK(end.status.st_mode)) {
      end.known = true;
      end.exists = there;
      if (!there) end.status = {};
      return end;
    }
    if (visit && !visit(end.at, end.status)) return end;
    if (links == kMaxLinks) return Fault{path.string() + ": more than 40 symbolic links in a chain"};
    // The link's size is its target's length where the file system keeps
    // it; a byte more shows the whole target was read.
    std::string target(static_cast<std::size_t>(end.status.st_size > 0 ? end.status.st_size : 255) + 1, '\0');
    ssize_t got = 0;
    while ((got = ::readlink(end.at.c_str(), target.data(), target.size())) >= 0 &&
           static_cast<std::size_t>(got) == target.size() && target.size() <= PATH_MAX) {
      target.resize(target.size() * 2);
    }
    // A link that cannot be read ends the walk, as a link whose status is
    // looked up again.
    if (got < 0 || static_cast<std::size_t>(got) == target.size()) {
      end.status = {};
      return end;
    }
    target.resize(static_cast<std::size_t>(got));
    const std::filesystem::path next = target;
    end.at = next.is_absolute() ? next : end.at.parent_path() / next;
  }
}

// Why a new file cannot be made in the folder of `path`, after "PATH: ";
// `folder_status` takes the folder's status.
std::optional<std::string> folder_refusal(const std::filesystem::path& path, struct stat& folder_status) {
  const std::filesystem::path folder = folder_of(path);
  if (::stat(folder.c_str(), &folder_status) != 0 || !S_ISDIR(folder_status.st_mode))
    return "cannot be written: no folder " + folder.string();
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return "cannot be written: the folder " + folder.string() + ": " + errno_text(errno);
  return std::nullopt;
}

// Why the file at `target` (the path as given, or the end of its chain of
// links) cannot be replaced, after "PATH: "; nothing when it can.
std::optional<std::string> refusal(const std::filesystem::path& target, Links links, const ChainEnd& end) {
  struct stat file = end.status;
  const bool exists = end.known ? end.exists
                                : (links == Links::kFollowed ? ::stat(target.c_str(), &file)
                                                             : ::lstat(target.c_str(), &file)) == 0;
  if (exists && S_ISDIR(file.st_mode)) return "cannot be written: it is a folder";
  const bool link = exists && S_ISLNK(file.st_mode);
  // A device or a pipe is written in place.
  if (exists && !link && !S_ISREG(file.st_mode)) return in_place_refusal(target);
  struct stat folder_status {};
  if (auto why = folder_refusal(target, folder_status)) return why;
  if (!exists) return std::nullopt;
  const uid_t user = ::geteuid();
  if ((folder_status.st_mode & S_ISVTX) != 0 && user != 0 && file.st_uid != user && folder_status.st_uid != user)
    return "cannot be replaced: the folder " + folder_of(target).string() + " is sticky and the file belongs to another user";
  if (link) return std::nullopt;  // the link goes; nothing of it is kept
  if (user != 0) {  // root replaces any file and gives it its owner back
    if (file.st_uid != user) return std::string("belongs to another user; replacing it would make it yours");
    if (!is_one_of_my_groups(file.st_gid))
      return std::string("its group is not one of yours; replacing it would change its group");
  }
  if (is_read_only(target, file, user)) return read_only_refusal(file);
  return std::nullopt;
}

// The names of the extended attributes of the file at `path`, or the errno
// when they cannot be listed; none where the file system has none.
std::vector<std::string> attribute_names(const std::filesystem::path& path, int& error) {
  error = 0;
  for (;;) {
    const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
    if (size < 0 && (errno == ENOTSUP || errno == ENOSYS)) return {};
    if (size < 0) {
      error = errno;
      return {};
    }
    std::string list(static_cast<std::size_t>(size), '\0');
    const ssize_t got = size == 0 ? 0 : ::listxattr(path.c_str(), list.data(), list.size());
    if (got < 0 && errno == ERANGE) continue;  // one was added meanwhile
    if (got < 0) {
      error = errno;
      return {};
    }
    std::vector<std::string> names;
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      const std::size_t end = list.find('\0', at);
      names.push_back(list.substr(at, end - at));
      at = end + 1;
    }
    return names;
  }
}

// The value of one extended attribute: of the file at `path`, or of the open
// file `fd` when `path` is null. Nothing when it is not there.
std::optional<std::string> attribute_value(const char* path, int fd, const std::string& name, int& error) {
  error = 0;
  for (;;) {
    const ssize_t size = path ? ::getxattr(path, name.c_str(), nullptr, 0) : ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) {
      if (errno != ENODATA) error = errno;
      return std::nullopt;
    }
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = size == 0 ? 0
                        : path    ? ::getxattr(path, name.c_str(), value.data(), value.size())
                                  : ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) {
      if (errno != ENODATA) error = errno;
      return std::nullopt;
    }
    value.resize(static_cast<std::size_t>(got));
    return value;
  }
}

// Makes a file of a fresh name from `name`, whose last six characters are
// "XXXXXX", as mkostemp does; but with `mode` less the umask, as the system
// makes any new file, so that the umask is never looked up (changing it, as
// looking it up does, would be seen by a file another thread makes
// meanwhile). Gives the open file, or -1 with errno.
int create_fresh_file(std::string& name, mode_t mode) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr std::size_t kFresh = 6;
  constexpr int kTries = 100;
  const std::size_t at = name.size() - kFresh;
  for (int tries = 0; tries < kTries; ++tries) {
    unsigned char random[kFresh];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    for (std::size_t i = 0; i < kFresh; ++i) name[at + i] = kLetters[random[i] % (sizeof kLetters - 1)];
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;  // errno EEXIST
}

}  // namespace

std::filesystem::path resolve_links(const std::filesystem::path& path) {
  return walk_links(path).or_throw<RunError>().at;
}

std::optional<std::string> link_not_to_follow(const std::filesystem::path& path) {
  const uid_t user = ::geteuid();
  std::optional<std::string> why;
  // A chain too long the system refuses itself.
  walk_links(path, [&](const std::filesystem::path& at, const struct stat& link) {
    struct stat folder {};
    if (link.st_uid != user && (::stat(folder_of(at).c_str(), &folder) != 0 || folder.st_uid != link.st_uid)) {
      why = "cannot be written: " + (at == path ? std::string("it is") : at.string() + " is") +
            " a link of another user, in a folder that is not theirs";
    }
    return !why;
  });
  return why;
}

std::optional<std::string> in_place_refusal(const std::filesystem::path& path) {
  if (auto why = link_not_to_follow(path)) return why;
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return "cannot be written: it is a folder";
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return "cannot be written: " + errno_text(errno);
    return std::nullopt;
  }
  if (errno != ENOENT) return "cannot be written: " + errno_text(errno);
  // A dangling link: the file is made where it leads, as the system makes it.
  if (::lstat(path.c_str(), &status) == 0) return std::nullopt;
  struct stat folder_status {};
  return folder_refusal(path, folder_status);
}

void check_replace_target(const std::filesystem::path& path, Links links) {
  if (path.empty()) throw InputError(kEmptyPath);
  ChainEnd end;
  end.at = path;
  if (links == Links::kFollowed) end = walk_links(path).or_throw<InputError>();
  if (const auto why = refusal(end.at, links, end)) throw InputError(path.string() + ": " + *why);
}

FileReplacement::FileReplacement(const std::filesystem::path& path, const ReplaceOptions& options)
    : label_(path.string()), target_(path), unchanged_since_(options.unchanged_since) {
  auto failure = [&](const std::string& what, int error) { return RunError(label_ + ": " + what + ": " + errno_text(error)); };
  if (path.empty()) throw RunError(kEmptyPath);

  ChainEnd end;
  if (options.links == Links::kFollowed) {
    end = walk_links(path).or_throw<RunError>();
    target_ = end.at;
  }
  struct stat existing = end.status;
  const bool exists = end.known ? end.exists
                                : (options.links == Links::kFollowed ? ::stat(target_.c_str(), &existing)
                                                                     : ::lstat(target_.c_str(), &existing)) == 0;
  if (exists && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode) && options.into_special_files) {
    file_ = FileDescriptor(::open(target_.c_str(), O_WRONLY | O_CLOEXEC));
    if (!file_.is_open()) throw failure("cannot be written", errno);
    return;
  }
  const bool keep = options.keep_attributes && exists && S_ISREG(existing.st_mode);
  const uid_t user = keep ? ::geteuid() : 0;  // only a file kept needs whose it is
  if (keep && is_read_only(target_, existing, user)) throw RunError(label_ + ": " + read_only_refusal(existing));

  const std::filesystem::path folder = folder_of(target_);
  temporary_ = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
  // A file whose attributes are kept starts as the user's alone; a new one
  // is made as any new file is, and keeps that mode.
  file_ = FileDescriptor(create_fresh_file(temporary_, keep ? 0600 : 0666));
  if (!file_.is_open()) {
    const int error = errno;
    temporary_.clear();
    throw failure("cannot be written: the folder " + folder.string(), error);
  }
  // From here on every failure removes the temporary file.
  auto abandon = [&](const std::string& what, int error) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
    return failure(what, error);
  };

  if (!keep) return;
  // Who may read the file stays as it was: the new file gets the old one's
  // owner and group (an owner only root can give).
  const bool other_owner = existing.st_uid != user;
  if ((other_owner || existing.st_gid != ::getegid()) &&
      ::fchown(file_.get(), other_owner ? existing.st_uid : static_cast<uid_t>(-1), existing.st_gid) != 0) {
    throw abandon("cannot keep its owner and group", errno);
  }
  // A folder's default access control list is given to every file made in
  // it, the temporary file too: what it gives goes before the mode is set
  // (while the mode the file was made with masks it to nothing), so that the
  // new file has the old one's list or, as the old file, none.
  if (::fremovexattr(file_.get(), kAccessList) != 0 && errno != ENODATA && errno != ENOTSUP && errno != ENOSYS)
    throw abandon("cannot drop the access control list its folder gives", errno);
  // After the owner: a change of owner clears the set-user and set-group bits.
  if (::fchmod(file_.get(), existing.st_mode & 07777) != 0) throw abandon("cannot keep its permissions", errno);

  // After the mode: an access control list sets the group bits of the mode
  // as it was on the old file. An attribute the new file already has as the
  // old one (a label the system gives every file) is left as it is.
  int error = 0;
  for (const std::string& name : attribute_names(target_, error)) {
    const auto value = attribute_value(target_.c_str(), -1, name, error);
    if (error != 0) throw abandon("cannot read its extended attribute " + name, error);
    if (!value) continue;  // removed meanwhile
    if (attribute_value(nullptr, file_.get(), name, error) == value) continue;
    if (::fsetxattr(file_.get(), name.c_str(), value->data(), value->size(), 0) != 0)
      throw abandon("cannot keep its extended attribute " + name, errno);
  }
  if (error != 0) throw abandon("cannot list its extended attributes", error);
}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : label_(std::move(other.label_)),
      target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      file_(std::move(other.file_)),
      unchanged_since_(other.unchanged_since_) {
  other.temporary_.clear();
}

FileReplacement::~FileReplacement() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void FileReplacement::write(std::string_view content) {
  auto failure = [&](int error) {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    return RunError(label_ + ": cannot be written: " + errno_text(error));
  };
  if (const int error = write_whole(file_.get(), content); error != 0) throw failure(error);
  // A pipe or a device takes no sync.
  if (!temporary_.empty() && ::fsync(file_.get()) != 0) throw failure(errno);
  if (const int error = file_.close(); error != 0) throw failure(error);
}

void FileReplacement::commit() {
  if (temporary_.empty()) return;  // written in place
  if (unchanged_since_) {
    struct stat now {};
    if (::stat(target_.c_str(), &now) != 0 || identity_of(now) != *unchanged_since_) {
      ::unlink(temporary_.c_str());
      temporary_.clear();
      throw RunError(label_ + ": changed by another program while the report ran; not written, "
                              "the other change is kept");
    }
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary_.c_str());
    temporary_.clear();
    throw RunError(label_ + ": cannot be replaced: " + errno_text(error));
  }
  temporary_.clear();
  // The new name reaches the disk. The file is in place whatever this gives:
  // a failure here must not report it as not written.
  const FileDescriptor folder(::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.is_open()) ::fsync(folder.get());
}

void replace_file(const std::filesystem::path& path, std::string_view content, const ReplaceOptions& options) {
  FileReplacement replacement(path, options);
  replacement.write(content);
  replacement.commit();
}

}  // namespace affinity::base
