/*
 * Exercises replacing a file as a whole, the check made before a replacement, and the rule for
 * outputs written in place, on real files in temporary folders. Most tests are tables: a case's
 * setup builds the files and returns the path to act on, a shared loop runs the step, and the
 * error text is compared with the expected one, where empty means success. Thrown errors become
 * strings on the way, so tests that care about the error's type check it separately. Folder
 * listings taken afterwards show whether a temporary file was left behind.
 */
#include "base/file_replace.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "affinity/errors.h"
#include "support/program.h"

namespace affinity {

namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;
namespace fs = std::filesystem;

// Hidden names are listed too, so comparing the whole set catches a leftover temporary file
// whatever it is called. A set makes the directory's own order irrelevant.
std::set<std::string> folder_listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// The value comes back without a terminator, so the string is built from the returned length. A
// failure of any kind reads as "(none)", including a value longer than the 256 bytes of the
// buffer.
std::string attribute(const fs::path& path, const char* name) {
  char value[256];
  const ssize_t got = ::getxattr(path.c_str(), name, value, sizeof value);
  return got < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(got));
}

// Looks at the path itself and does not follow a final link. A path that is missing gives the
// zeroed struct, so its mode and link count read as 0.
struct stat status_of(const fs::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status;
}

// Turns a step's outcome into text: the exception's message, or an empty string if nothing was
// thrown. The exception's type is lost here.
std::string error_of(const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Each case makes DIR/file.json (old content "old") and what stands around
// it, replaces the path it gives with "new" and looks at the folder after.
TEST(FileReplace, WhatIsKeptWhatIsFollowedAndWhatIsRefused) {
  struct Case {
    const char* name;
    base::Links links;
    std::function<fs::path(const fs::path& dir)> setup;  // the path to replace
    std::string want_error;                              // after "PATH: "; empty: replaced
    std::function<void(const fs::path& dir)> after;
  };
  // The mode is set after the write, with chmod, so the umask has no say in it and the cases can
  // expect the exact bits.
  auto file_in = [](const fs::path& dir, mode_t mode) {
    write_file(dir / "file.json", "old");
    ::chmod((dir / "file.json").c_str(), mode);
    return dir / "file.json";
  };
  const Case kCases[] = {
      {"mode and the owner's extended attributes", base::Links::kNotFollowed,
       [&](const fs::path& dir) {
         const fs::path path = file_in(dir, 0640);
         ::setxattr(path.c_str(), "user.caller", "kept", 4, 0);
         return path;
       },
       "",
       [](const fs::path& dir) {
         // The mask drops the file type bits and keeps permissions, setuid, setgid and sticky:
         // 0100640 & 07777 is 0640.
         EXPECT_EQ(0640u, status_of(dir / "file.json").st_mode & 07777);
         EXPECT_EQ("kept", attribute(dir / "file.json", "user.caller"));
         EXPECT_EQ(std::set<std::string>{"file.json"}, folder_listing(dir));
       }},
      {"a file no one may write", base::Links::kNotFollowed, [&](const fs::path& dir) { return file_in(dir, 0444); },
       "cannot be replaced: it is read-only (mode 0444)",
       [](const fs::path& dir) { EXPECT_EQ(std::set<std::string>{"file.json"}, folder_listing(dir)); }},
      {"a second hard link keeps the old content", base::Links::kNotFollowed,
       [&](const fs::path& dir) {
         const fs::path path = file_in(dir, 0644);
         // Both names share one inode until the replacement puts a new file at file.json. The
         // other name then still holds "old" and the new file has a link count of 1; a write in
         // place would have changed both.
         fs::create_hard_link(path, dir / "other.json");
         return path;
       },
       "",
       [](const fs::path& dir) {
         EXPECT_EQ("old", read_file(dir / "other.json"));
         EXPECT_EQ(1u, status_of(dir / "file.json").st_nlink);
       }},
      {"a chain of links, followed", base::Links::kFollowed,
       [&](const fs::path& dir) {
         fs::create_directory(dir / "real");
         file_in(dir / "real", 0600);
         // Link targets are relative to the folder the link stands in, so a.json leads to b.json
         // and that one to real/file.json. Both links must survive, with only the file at the end
         // replaced.
         fs::create_symlink("real/file.json", dir / "b.json");
         fs::create_symlink("b.json", dir / "a.json");
         return dir / "a.json";
       },
       "",
       [](const fs::path& dir) {
         EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "a.json")));
         EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "b.json")));
         EXPECT_EQ("new", read_file(dir / "real/file.json"));
         EXPECT_EQ(0600u, status_of(dir / "real/file.json").st_mode & 07777);
         EXPECT_EQ(std::set<std::string>{"file.json"}, folder_listing(dir / "real"));
       }},
      {"a link whose target is longer than a name, followed", base::Links::kFollowed,
       [&](const fs::path& dir) {
         fs::create_directory(dir / "real");
         file_in(dir / "real", 0600);
         std::string target;
         // 200 times "./" is 400 characters, and "real/file.json" brings the target to 414: past
         // the 255 bytes a single name may have on Linux, yet well within a path's limit. The dots
         // change nothing about where it leads.
         for (int i = 0; i < 200; ++i) target += "./";
         fs::create_symlink(target + "real/file.json", dir / "a.json");
         return dir / "a.json";
       },
       "",
       [](const fs::path& dir) {
         EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "a.json")));
         EXPECT_EQ("new", read_file(dir / "real/file.json"));
         EXPECT_EQ(std::set<std::string>{"file.json"}, folder_listing(dir / "real"));
       }},
      {"a link to nothing yet, followed", base::Links::kFollowed,
       [&](const fs::path& dir) {
         fs::create_directory(dir / "real");
         fs::create_symlink("real/made.json", dir / "a.json");
         return dir / "a.json";
       },
       "",
       [](const fs::path& dir) {
         EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "a.json")));
         EXPECT_EQ("new", read_file(dir / "real/made.json"));
       }},
      {"a planted link, not followed", base::Links::kNotFollowed,
       [&](const fs::path& dir) {
         write_file(dir / "victim", "the victim's own");
         // Here the link itself is what gets replaced: out.pdf ends as a regular file holding
         // "new", and the file it pointed to is untouched.
         fs::create_symlink(dir / "victim", dir / "out.pdf");
         return dir / "out.pdf";
       },
       "",
       [](const fs::path& dir) {
         EXPECT_EQ("the victim's own", read_file(dir / "victim"));
         EXPECT_FALSE(fs::is_symlink(fs::symlink_status(dir / "out.pdf")));
       }},
      {"a folder at the path", base::Links::kNotFollowed,
       [&](const fs::path& dir) {
         fs::create_directory(dir / "taken");
         write_file(dir / "taken/inside", "kept");
         return dir / "taken";
       },
       "cannot be written: Is a directory",
       [](const fs::path& dir) {
         EXPECT_EQ("kept", read_file(dir / "taken/inside"));
         EXPECT_EQ(std::set<std::string>{"taken"}, folder_listing(dir));
       }},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const fs::path path = c.setup(dir.path());
    // Must be read before the replacement. The test for a regular file follows links, so a folder
    // or a dangling link gives an empty string, which skips the comparison of old content below.
    const std::string before = fs::is_regular_file(path) ? read_file(path) : "";
    base::ReplaceOptions options;
    options.links = c.links;
    const std::string error = error_of([&] { base::replace_file(path, "new", options); });
    if (c.want_error.empty()) {
      EXPECT_EQ("", error) << c.name;
      EXPECT_EQ("new", read_file(path)) << c.name;
    } else {
      EXPECT_EQ(path.string() + ": " + c.want_error, error) << c.name;
      if (!before.empty()) {
        EXPECT_EQ(before, read_file(path)) << c.name;
      }
    }
    c.after(dir.path());
  }
}

TEST(FileReplace, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  const auto path = dir / "record.json";
  write_file(path, "old");

  // Writing fails part way: the file size limit stops the temporary file.
  struct rlimit saved {};
  ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
  // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with EFBIG
  // instead, which is the "File too large" expected below.
  const auto saved_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
  // again. With 4096 bytes to write and 1024 allowed, the write cannot complete. The limit holds
  // for the whole process, so it is restored before anything is checked.
  small.rlim_cur = 1024;
  ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
  const std::string error = error_of([&] { base::replace_file(path, std::string(4096, 'x'), {}); });
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, saved_handler);
  EXPECT_EQ(path.string() + ": cannot be written: File too large", error);
  EXPECT_EQ("old", read_file(path));
  EXPECT_EQ(std::set<std::string>{"record.json"}, folder_listing(dir.path()));

  // A replacement given up before its commit leaves the old file too.
  {
    // The block ends without a commit, so the destructor has run by the time the folder is looked
    // at.
    base::FileReplacement replacement(path, {});
    replacement.write("new");
  }
  EXPECT_EQ("old", read_file(path));
  EXPECT_EQ(std::set<std::string>{"record.json"}, folder_listing(dir.path()));
}

// The check up front says what the replacement would say, as an input error.
TEST(FileReplace, TheCheckUpFrontRefusesWhatCannotBeReplaced) {
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path& dir)> setup;
    std::string want_error;  // after "PATH: "; empty: accepted
  };
  const Case kCases[] = {
      {"a new file", [](const fs::path& dir) { return dir / "new.json"; }, ""},
      {"a read-only file",
       [](const fs::path& dir) {
         write_file(dir / "r.json", "old");
         ::chmod((dir / "r.json").c_str(), 0444);
         return dir / "r.json";
       },
       "cannot be replaced: it is read-only (mode 0444)"},
      {"a read-only file at the end of a link",
       [](const fs::path& dir) {
         write_file(dir / "r.json", "old");
         ::chmod((dir / "r.json").c_str(), 0400);
         // The mode that counts is the target's, but the message is expected to name link.json,
         // the path the caller gave.
         fs::create_symlink("r.json", dir / "link.json");
         return dir / "link.json";
       },
       "cannot be replaced: it is read-only (mode 0400)"},
      {"a folder", [](const fs::path& dir) { return dir; }, "cannot be written: it is a folder"},
      {"no folder", [](const fs::path& dir) { return dir / "none/r.json"; }, "cannot be written: no folder DIR/none"},
      {"a device", [](const fs::path&) { return fs::path("/dev/null"); }, ""},
      // Else the temporary file would be made in the working folder and
      // the run would end failing to rename it.
      {"an empty path", [](const fs::path&) { return fs::path(); }, "an empty path names no file"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const fs::path path = c.setup(dir.path());
    std::string want = c.want_error;
    // DIR stands for the temporary folder, whose name is known only now; only its first occurrence
    // is filled in.
    if (const auto at = want.find("DIR"); at != std::string::npos) want.replace(at, 3, dir.path().string());
    const std::string error = error_of([&] {
      // Input errors pass through to error_of for their text. Any other exception fails the test
      // here, as the text alone could not tell the two apart.
      try {
        base::check_replace_target(path, base::Links::kFollowed);
      } catch (const InputError&) {
        throw;
      } catch (const std::exception& e) {
        FAIL() << c.name << ": not an input error: " << e.what();
      }
    });
    // Three outcomes: no error for an accepted path, the bare message for an empty path, which has
    // no name to put in front, and "PATH: message" for the rest.
    EXPECT_EQ(want.empty() ? "" : path.empty() ? want : path.string() + ": " + want, error) << c.name;
  }
}

// One rule for an output written where it stands (a raw printout, a device,
// a pipe): what it refuses, after "PATH: ".
TEST(FileReplace, WritingInPlaceRefusesWhatTheOpenWouldRefuse) {
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path& dir)> setup;
    std::string want_error;  // after "PATH: "; empty: accepted
  };
  const Case kCases[] = {
      {"a new file", [](const fs::path& dir) { return dir / "new.prn"; }, ""},
      {"a file there", [](const fs::path& dir) {
         write_file(dir / "old.prn", "old");
         return dir / "old.prn";
       }, ""},
      {"a device", [](const fs::path&) { return fs::path("/dev/null"); }, ""},
      {"a dangling link, made where it leads", [](const fs::path& dir) {
         fs::create_symlink("elsewhere.prn", dir / "link.prn");
         return dir / "link.prn";
       }, ""},
      {"a folder", [](const fs::path& dir) { return dir; }, "cannot be written: it is a folder"},
      {"a link to a folder", [](const fs::path& dir) {
         // The target "." is the folder holding the link, so the link leads to a folder and is
         // refused like one.
         fs::create_symlink(".", dir / "here");
         return dir / "here";
       }, "cannot be written: it is a folder"},
      {"no folder", [](const fs::path& dir) { return dir / "none/p.prn"; }, "cannot be written: no folder DIR/none"},
      {"a file on the way", [](const fs::path& dir) {
         write_file(dir / "file", "");
         return dir / "file/p.prn";
       }, "cannot be written: Not a directory"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const fs::path path = c.setup(dir.path());
    std::string want = c.want_error;
    if (const auto at = want.find("DIR"); at != std::string::npos) want.replace(at, 3, dir.path().string());
    // The refusal comes back as a value without the path in front, and no value means accepted, so
    // both sides compare as plain text.
    EXPECT_EQ(want, base::in_place_refusal(path).value_or("")) << c.name;
  }
}

// A chain of links is followed for 40 links, as the system follows it; a
// longer one is refused by every step that walks it, in its own terms.
TEST(FileReplace, AChainOfMoreThan40LinksIsRefused) {
  for (const int links : {40, 41}) {
    TempDir dir;
    write_file(dir / "file.json", "old");
    fs::path at = dir / "file.json";
    for (int i = 0; i < links; ++i) {
      // Each link points at the one before: link0 to file.json, link1 to link0. The walk starts
      // from the last made, link39 for a chain of 40 and link40 for 41.
      const fs::path link = dir / ("link" + std::to_string(i));
      fs::create_symlink(at.filename(), link);
      at = link;
    }
    const std::string too_long = at.string() + ": more than 40 symbolic links in a chain";
    // This query gives nothing for either length; the refusal of a long chain is left to the steps
    // below.
    EXPECT_EQ(std::nullopt, base::link_not_to_follow(at)) << links;
    if (links == 40) {
      EXPECT_EQ(dir / "file.json", base::resolve_links(at));
      EXPECT_EQ("", error_of([&] { base::check_replace_target(at, base::Links::kFollowed); }));
      continue;
    }
    // Resolving and replacing throw RunError, while the check up front throws InputError with the
    // same text. Type and text need separate calls because error_of keeps only the text.
    EXPECT_THROW(base::resolve_links(at), RunError);
    EXPECT_EQ(too_long, error_of([&] { base::resolve_links(at); }));
    EXPECT_THROW(base::check_replace_target(at, base::Links::kFollowed), InputError);
    EXPECT_EQ(too_long, error_of([&] { base::check_replace_target(at, base::Links::kFollowed); }));
    base::ReplaceOptions followed;
    followed.links = base::Links::kFollowed;
    EXPECT_THROW(base::replace_file(at, "new", followed), RunError);
    EXPECT_EQ("old", read_file(dir / "file.json"));
  }
}

}  // namespace

}  // namespace affinity
