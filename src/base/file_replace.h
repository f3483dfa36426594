#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/file_bytes.h"
#include "base/file_descriptor.h"

// Writing files: whether a path may be written, where its chain of symbolic
// links leads, and replacing a file as one step: the new content goes to a
// temporary file beside it (created exclusively, so nothing planted there is
// followed), reaches the disk, and is renamed over the old file; the folder
// is synced after. Whenever the machine stops, the file holds the old
// content or the new, whole. Every check asks with the user's effective ids,
// as the open that follows it does.
namespace affinity::base {

// How a replacement treats a symbolic link at the path it is given.
enum class Links {
  // The file at the end of the chain of links is replaced, in its own
  // folder; every link stays a link. For a file the caller named and whose
  // links are its own (the hand-off record).
  kFollowed,
  // The path itself is replaced: a link there is not followed (and becomes
  // the new file). For outputs, where a link may have been planted.
  kNotFollowed,
};

struct ReplaceOptions {
  Links links = Links::kNotFollowed;
  // The new file takes the old one's owner, group, mode and extended
  // attributes (its access control list among them, and none where the old
  // file had none, whatever its folder's default list gives new files);
  // else, and for a file that is not there yet, it is made as any new file
  // is (0666 less the umask, or as the folder's default list gives).
  bool keep_attributes = true;
  // A device or a pipe at the path is written in place, since renaming over
  // it would take it away; false: it is replaced as a file would be.
  bool into_special_files = true;
  // When given, the file is replaced only while it is still the one read
  // (device, inode, size, modification time): one that another program
  // changed meanwhile keeps that change, and RunError says so.
  std::optional<FileIdentity> unchanged_since;
};

// The file at the end of a chain of symbolic links starting at `path` (the
// path itself when it is no link); the folders on the way are not resolved.
// Throws RunError naming `path` for a chain of more than 40 links.
std::filesystem::path resolve_links(const std::filesystem::path& path);

// Why a program writing to `path` must not follow the chain of symbolic
// links that starts there, after "PATH: ": a link on the way that belongs
// neither to the user nor to the owner of its folder (one planted there by
// someone else, such as in a shared folder like /tmp). Nothing when the
// path is no link or every link on the way may be followed. The rule is the
// system's fs.protected_symlinks, held whether or not the system holds it.
std::optional<std::string> link_not_to_follow(const std::filesystem::path& path);

// Why `path` cannot be written where it stands (a device, a pipe, a file
// written over from its start, such as the raw printout), after "PATH: ":
// a chain of links not to follow (link_not_to_follow); a folder; a file the
// user may not write, or one the system cannot reach; for a path that is not
// there, a missing folder or one the user may not write in (a dangling link
// is made where it leads, as the system makes it). Nothing when it can.
std::optional<std::string> in_place_refusal(const std::filesystem::path& path);

// Refuses, before anything is done, a `path` that a replacement could not
// replace as it is: a folder; a missing folder, or one the user may not
// write; a file whose owner or group the user could not give the new file
// (a file of another user, a group that is not the user's, another user's
// file in a sticky folder); a file the user may not write (for root: that no
// one may write, such as 0444), since replacing it would be a write its
// owner has refused. Something that is not a regular file (a device such as
// /dev/null, a pipe) is written in place, and only needs to be writable.
// Throws InputError "PATH: ..."; for an empty path, which names no file,
// "an empty path names no file".
void check_replace_target(const std::filesystem::path& path, Links links);

// One replacement on its way: the temporary file is made at construction
// (with the old file's owner, group, mode and extended attributes where
// kept), takes the content, and replaces the file at commit(). Destroyed
// before commit(), it removes the temporary file and the old file stays as
// it was. Every failure throws RunError "PATH: ...: reason", `path` as given
// (an empty path: "an empty path names no file").
// A target that is not a regular file (a device, a pipe) is opened and
// written in place instead: renaming over it would replace it.
class FileReplacement {
 public:
  FileReplacement(const std::filesystem::path& path, const ReplaceOptions& options);
  ~FileReplacement();
  FileReplacement(FileReplacement&& other) noexcept;
  FileReplacement& operator=(FileReplacement&&) = delete;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Writes all of `content` and syncs it to disk; once only.
  void write(std::string_view content);
  // Puts the new file in place and syncs the folder.
  void commit();

  // The file replaced: the path as given, or the end of its chain of links.
  const std::filesystem::path& target() const { return target_; }

 private:
  std::string label_;
  std::filesystem::path target_;
  std::string temporary_;  // empty when written in place, or once renamed
  FileDescriptor file_;
  std::optional<FileIdentity> unchanged_since_;
};

// The whole replacement at once: construct, write, commit.
void replace_file(const std::filesystem::path& path, std::string_view content, const ReplaceOptions& options);

}  // namespace affinity::base
