// Where the handed-back record goes, as root and as an unprivileged user:
// through chains of links, keeping owner, group and mode, in folders the
// user may or may not write, next to another report on the same record or a
// program that changes it meanwhile, and apart from the run's other outputs.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "affinity/errors.h"
#include "affinity/record.h"
#include "support/program.h"

namespace affinity {

namespace {

using testing_support::ProgramResult;
using testing_support::read_file;
using testing_support::run_affinity;
using testing_support::sample_record_with;
using testing_support::TempDir;
using testing_support::write_file;
using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

using testing_support::kToday;

// Both lookups are used directly, so the system must have a user nobody and a group nogroup.
uid_t nobody() { return ::getpwnam("nobody")->pw_uid; }
gid_t nogroup() { return ::getgrnam("nogroup")->gr_gid; }

// lchown changes a symbolic link itself and not the file it leads to. Giving files away needs
// root. A failed assertion here leaves only this helper, and the calling test goes on.
void own(const fs::path& path, uid_t user, gid_t group) { ASSERT_EQ(0, ::lchown(path.c_str(), user, group)) << path; }
// chmod sets exactly these bits, where the mode given at a file's creation would be cut by the
// umask.
void mode(const fs::path& path, mode_t bits) { ASSERT_EQ(0, ::chmod(path.c_str(), bits)) << path; }

// Links are followed. If the file cannot be reached, the result stays all zeros, which reads as
// owner root and mode 0.
struct stat status_of(const fs::path& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status;
}

// Adds the keys and the date that the cases share, then runs the program as the test's own user or
// as nobody.
ProgramResult report(const std::vector<std::string>& args, bool as_nobody) {
  std::vector<std::string> all = args;
  all.insert(all.end(), {"--keys", "END", "--today", kToday});
  if (!as_nobody) return run_affinity(all);
  return testing_support::run_affinity_as_nobody(all);
}

// A written-back record is known by this text, matched with its exact spacing, so a change in how
// the program lays out its JSON would show up here.
bool handed_back(const fs::path& path) { return read_file(path).find("\"returned\": 1") != std::string::npos; }

// The cases that run as root are skipped as well when the test cannot switch to nobody, since the
// setups give files to that user.
TEST(RecordPlace, LinksOwnersAndFolders) {
  if (!testing_support::can_run_as_nobody()) GTEST_SKIP() << testing_support::cannot_run_as_nobody();
  // Each case makes its files in a fresh folder DIR (0755, root's), gives the
  // record path to run on, and looks at the outcome; the run is as root or,
  // through setpriv, as nobody.
  struct Case {
    const char* name;
    bool as_nobody;
    // Returns the path given to the report, which may be a link and not the record itself.
    std::function<fs::path(const fs::path& dir)> setup;
    int want_status;
    std::string want_err;  // a part of standard error; DIR stands for the folder
    std::function<void(const fs::path& dir)> after;
  };
  // The first link is relative and is resolved from DIR/links, the second is absolute. As
  // DIR/links stays root's in the run as nobody, a new file can be made only beside the real
  // record, and a write-back that worked beside the link it was given would fail.
  auto chain = [](const fs::path& dir, bool for_nobody) {
    // DIR/links/a.json -> b.json -> DIR/real/record.json; DIR/links is root's
    // and only the real record's folder is the user's.
    fs::create_directory(dir / "links");
    fs::create_directory(dir / "real");
    write_file(dir / "real/record.json", read_file(testing_support::sample_record()));
    if (for_nobody) {
      own(dir / "real", nobody(), nogroup());
      own(dir / "real/record.json", nobody(), nogroup());
    }
    fs::create_symlink("b.json", dir / "links/a.json");
    fs::create_symlink(dir / "real/record.json", dir / "links/b.json");
    return dir / "links/a.json";
  };
  // Exactly two entries in DIR/links means that both links are still there and that no temporary
  // file was left next to them.
  auto chain_kept = [](const fs::path& dir) {
    EXPECT_TRUE(fs::is_symlink(dir / "links/a.json"));
    EXPECT_TRUE(fs::is_symlink(dir / "links/b.json"));
    EXPECT_TRUE(handed_back(dir / "real/record.json"));
    EXPECT_EQ(2, std::distance(fs::directory_iterator(dir / "links"), fs::directory_iterator()));
  };
  // The folder stays root's, and a case that needs another owner changes it afterwards. The modes
  // are set last, once the record is written and has its owner.
  auto record_in = [](const fs::path& folder, mode_t folder_mode, uid_t user, gid_t group, mode_t record_mode) {
    fs::create_directories(folder);
    write_file(folder / "record.json", read_file(testing_support::sample_record()));
    own(folder / "record.json", user, group);
    mode(folder / "record.json", record_mode);
    mode(folder, folder_mode);
    return folder / "record.json";
  };
  // For the refused cases, which all keep their record in DIR/f. A missing screen log shows that
  // the refusal came before the report began.
  auto untouched = [](const fs::path& dir) {
    EXPECT_FALSE(handed_back(dir / "f/record.json"));
    EXPECT_FALSE(fs::exists(dir / "log/screen.log")) << "a screen was shown";
  };
  // The refusals differ in who would object. In a 0755 folder of root's, nobody can make no new
  // file. In a sticky 01777 folder, the system lets only the file's owner, the folder's owner or
  // root replace it. In a plain 0777 folder the system would allow the replacement, so there the
  // program itself must refuse, because the new file would have another owner or group.
  const Case kCases[] = {
      {"a chain of links, as root", false, [&](const fs::path& d) { return chain(d, false); }, 0, "", chain_kept},
      {"a chain of links, as nobody", true, [&](const fs::path& d) { return chain(d, true); }, 0, "", chain_kept},
      {"a link into a folder nobody cannot write", true,
       [&](const fs::path& d) {
         // The record's mode 0666 lets nobody write it in place, but replacing it needs write
         // permission on its folder, which 0755 does not give. The link's own folder belongs to
         // nobody, so the refusal must come from the folder at the end of the link.
         record_in(d / "f", 0755, nobody(), nogroup(), 0666);
         fs::create_directory(d / "links");
         own(d / "links", nobody(), nogroup());
         fs::create_symlink(d / "f/record.json", d / "links/record.json");
         return d / "links/record.json";
       },
       2, "cannot be written: the folder DIR/f: Permission denied", untouched},
      {"nobody's record, as root: owner, group and mode kept", false,
       [&](const fs::path& d) { return record_in(d / "f", 0755, nobody(), nogroup(), 0640); }, 0, "",
       [](const fs::path& d) {
         const struct stat s = status_of(d / "f/record.json");
         EXPECT_EQ(nobody(), s.st_uid);
         EXPECT_EQ(nogroup(), s.st_gid);
         // The mask 07777 drops the file type bits and keeps the permissions with the setuid,
         // setgid and sticky bits.
         EXPECT_EQ(0640u, s.st_mode & 07777);
         EXPECT_TRUE(handed_back(d / "f/record.json"));
       }},
      {"nobody's own record in nobody's folder", true,
       [&](const fs::path& d) {
         const fs::path record = record_in(d / "f", 0755, nobody(), nogroup(), 0600);
         own(d / "f", nobody(), nogroup());
         return record;
       },
       0, "", [](const fs::path& d) { EXPECT_TRUE(handed_back(d / "f/record.json")); }},
      {"root's record that nobody may write, in a folder anyone may write", true,
       [&](const fs::path& d) { return record_in(d / "f", 0777, 0, 0, 0666); }, 2,
       "DIR/f/record.json: belongs to another user; replacing it would make it yours", untouched},
      {"root's record in a sticky folder", true,
       [&](const fs::path& d) { return record_in(d / "f", 01777, 0, 0, 0666); }, 2,
       "DIR/f/record.json: cannot be replaced: the folder DIR/f is sticky and the file belongs to another user",
       untouched},
      {"nobody's record of a group that is not nobody's", true,
       [&](const fs::path& d) { return record_in(d / "f", 0777, nobody(), 0, 0664); }, 2,
       "DIR/f/record.json: its group is not one of yours; replacing it would change its group", untouched},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    // Nobody must be able to pass through this folder to reach the record.
    mode(dir.path(), 0755);
    fs::create_directory(dir / "log");
    // Anyone may create the screen log here, so when it is missing after a run as nobody,
    // permissions are not the reason.
    mode(dir / "log", 0777);
    const fs::path record = c.setup(dir.path());
    const ProgramResult r =
        report({"report", record.string(), "--screen-log", (dir / "log/screen.log").string()}, c.as_nobody);
    std::string want_err = c.want_err;
    for (std::size_t at; (at = want_err.find("DIR")) != std::string::npos;) want_err.replace(at, 3, dir.path().string());
    EXPECT_EQ(c.want_status, r.status) << c.name << ": " << r.err;
    // An empty want_err is found in any text, so for the successful cases this line checks nothing
    // and the status and the after step decide.
    EXPECT_NE(std::string::npos, r.err.find(want_err)) << c.name << ": " << r.err;
    c.after(dir.path());
    // Nothing but the record and the screen log is left anywhere.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
      EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".record.json.")) << c.name;
  }
}

// A printed report that waits on its printer, a FIFO that the test reads
// once the case has done what it does next to the running report.
TEST(RecordPlace, AnotherReportOrAnotherProgramMeanwhile) {
  // The report is held in the middle of its printing: the start codes overfill the FIFO, and
  // nothing is read from it until the case's action is done. Reading then lets the report finish
  // and try to hand back its record.
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir, const std::string& record)> meanwhile;
    int want_status;
    std::string want_err;  // how standard error ends; DIR stands for the folder
    // True when the other program's text must still be in the record at the end.
    bool record_is_the_other = false;  // else handed back by the report
  };
  const Case kCases[] = {
      {"a second report on the same record is refused",
       [](const fs::path& dir, const std::string& record) {
         // This run is waited for while the first report is still stuck on its printer, so the two
         // do overlap. The second ends with 2, and the first must still end with 0 and hand back
         // its record.
         const ProgramResult second = run_affinity({"report", record, "--keys", "END", "--screen-log",
                                                    (dir / "screen.log").string(), "--today", kToday});
         EXPECT_EQ(2, second.status) << second.err;
         EXPECT_EQ("affinity: " + record + " is in use by another report\n", second.err);
         EXPECT_FALSE(fs::exists(dir / "screen.log")) << "the second report showed a screen";
       },
       0, ""},
      {"another program writes the record in place",
       [](const fs::path&, const std::string& record) { write_file(record, "{\"output_device\": \"S\"}\n"); }, 1,
       "affinity: DIR/record.json: changed by another program while the report ran; not written, the other change "
       "is kept\n",
       true},
      {"another program replaces the record",
       [](const fs::path& dir, const std::string& record) {
         // Renaming puts a different file under the record's name, whereas the case before it
         // changes the content of the same file. The report has to notice both.
         write_file(dir / "new.json", "{\"output_device\": \"S\"}\n");
         fs::rename(dir / "new.json", record);
       },
       1,
       "affinity: DIR/record.json: changed by another program while the report ran; not written, the other change "
       "is kept\n",
       true},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const std::string record =
        sample_record_with(dir, Json{{"output_device", "P"}, {"printer_start_codes", std::string(100000, 'x')}});
    const fs::path fifo = dir / "prn";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    // The reader is there before the program starts, so the report does not have to wait for one.
    // O_NONBLOCK lets this open return although there is no writer yet.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const pid_t pid = testing_support::start_affinity(
        {"report", record, "--printer", fifo.string(), "--keys", "", "--today", kToday}, STDERR_FILENO, dir / "err");
    // Printing has begun: the record is read and the report runs.
    pollfd ready{reader, POLLIN, 0};
    // Fatal, because the action would prove nothing if the report had not yet read its record.
    ASSERT_EQ(1, ::poll(&ready, 1, 60000)) << c.name << ": nothing was printed";
    c.meanwhile(dir.path(), record);
    ::fcntl(reader, F_SETFL, 0);
    char buffer[65536];
    // The FIFO was just set back to blocking, so read waits for more output and returns 0 once the
    // writer has closed its end. In non-blocking mode a moment with an empty pipe would return -1
    // and end the loop too early, leaving the report without a reader.
    while (::read(reader, buffer, sizeof buffer) > 0) {
    }
    ::close(reader);
    const int status = testing_support::wait_for_exit(pid);

    std::string want_err = c.want_err;
    for (std::size_t at; (at = want_err.find("DIR")) != std::string::npos;) want_err.replace(at, 3, dir.path().string());
    EXPECT_EQ(c.want_status, status) << c.name;
    const std::string err = read_file(dir / "err");
    // After the closing line of the printout ("printed 5 pages to ...").
    EXPECT_TRUE(err.ends_with(want_err)) << c.name << ": " << err;
    // Compares two truth values: the record must equal the other program's text exactly in the
    // cases that say so, and must differ from it in the rest.
    EXPECT_EQ(c.record_is_the_other, read_file(record) == "{\"output_device\": \"S\"}\n") << c.name;
    if (!c.record_is_the_other) {
      EXPECT_TRUE(handed_back(record)) << c.name;
    }
  }
}

// Without the header, the lines that name the file, its owner and its group are left out, and only
// the access entries remain to be searched.
std::string access_list(const fs::path& path) {
  return testing_support::run_program("getfacl", {"--omit-header", path.string()}).out;
}

// getxattr adds no terminating zero, so the string is built from the returned length. A missing
// attribute gives "(none)", and so does a value longer than 256 bytes, for which the call fails.
std::string attribute(const fs::path& path, const char* name) {
  char value[256];
  const ssize_t got = ::getxattr(path.c_str(), name, value, sizeof value);
  return got < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(got));
}

// Gives every file made in `dir` from now on an entry that lets nobody read
// and write it.
void set_default_access_list(const fs::path& dir) {
  ASSERT_EQ(0, testing_support::run_program("setfacl", {"-d", "-m", "u:nobody:rw-", dir.string()}).status);
}

// True when the user nobody cannot read the file (or when no run as nobody
// is possible here: the access list compared says it then).
bool nobody_cannot_read(const fs::path& path) {
  if (!testing_support::can_run_as_nobody()) return true;
  std::vector<std::string> cat = testing_support::kAsNobody;
  cat.insert(cat.end(), {"cat", path.string()});
  return testing_support::run_program("setpriv", cat).status != 0;
}

// What the record's owner set on it holds through the write-back: its access
// control list and extended attributes come over to the new file, a record
// (or --out file) made read-only is not replaced, and a second hard link
// keeps the record as it was (the write-back replaces the name it was given).
TEST(RecordPlace, AccessListsAttributesReadOnlyAndHardLinks) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir)> setup;  // DIR/record.json is there
    std::vector<std::string> args;                   // DIR stands for the folder
    int want_status;
    std::string want_err;  // all of standard error; DIR stands for the folder
    std::function<void(const fs::path& dir, const std::string& before)> after;
  };
  const Case kCases[] = {
      {"an access list and an attribute of the owner's",
       [](const fs::path& dir) {
         ASSERT_EQ(0, testing_support::run_program("setfacl", {"-m", "u:nobody:---", (dir / "record.json").string()}).status);
         ASSERT_EQ(0, ::setxattr((dir / "record.json").c_str(), "user.caller", "kept", 4, 0));
       },
       {}, 0, "",
       [](const fs::path& dir, const std::string&) {
         EXPECT_NE(std::string::npos, access_list(dir / "record.json").find("user:nobody:---")) << access_list(dir / "record.json");
         EXPECT_EQ("kept", attribute(dir / "record.json", "user.caller"));
         if (testing_support::can_run_as_nobody()) {
           std::vector<std::string> cat = testing_support::kAsNobody;
           cat.insert(cat.end(), {"cat", (dir / "record.json").string()});
           EXPECT_NE(0, testing_support::run_program("setpriv", cat).status) << "nobody reads the record";
         }
       }},
      // A folder whose default list gives nobody read and write: the
      // temporary file made there gets it, and the record handed back must
      // not.
      {"a folder's default access list, a record without a list of its own",
       [](const fs::path& dir) {
         mode(dir / "record.json", 0640);
         set_default_access_list(dir);
       },
       {}, 0, "",
       [](const fs::path& dir, const std::string&) {
         EXPECT_TRUE(handed_back(dir / "record.json"));
         EXPECT_EQ(0100640u, status_of(dir / "record.json").st_mode);
         EXPECT_EQ("user::rw-\ngroup::r--\nother::---\n\n", access_list(dir / "record.json"));
         EXPECT_TRUE(nobody_cannot_read(dir / "record.json"));
       }},
      {"a folder's default access list, a record with a list of its own",
       [](const fs::path& dir) {
         mode(dir / "record.json", 0640);
         ASSERT_EQ(0, testing_support::run_program("setfacl", {"-m", "u:nobody:---,g:nogroup:r--", (dir / "record.json").string()}).status);
         set_default_access_list(dir);
       },
       {}, 0, "",
       [](const fs::path& dir, const std::string&) {
         EXPECT_TRUE(handed_back(dir / "record.json"));
         EXPECT_EQ(0100640u, status_of(dir / "record.json").st_mode);
         EXPECT_EQ("user::rw-\nuser:nobody:---\ngroup::r--\ngroup:nogroup:r--\nmask::r--\nother::---\n\n",
                   access_list(dir / "record.json"));
         EXPECT_TRUE(nobody_cannot_read(dir / "record.json"));
       }},
      {"a read-only record",
       [](const fs::path& dir) { mode(dir / "record.json", 0444); },
       {}, 2, "affinity: DIR/record.json: cannot be replaced: it is read-only (mode 0444)\n",
       [](const fs::path& dir, const std::string& before) {
         EXPECT_EQ(before, read_file(dir / "record.json"));
         EXPECT_FALSE(fs::exists(dir / "screen.log")) << "a screen was shown";
       }},
      {"--out a read-only file",
       [](const fs::path& dir) {
         write_file(dir / "out.json", "{}\n");
         mode(dir / "out.json", 0440);
       },
       {"--out", "DIR/out.json"}, 2, "affinity: DIR/out.json: cannot be replaced: it is read-only (mode 0440)\n",
       [](const fs::path& dir, const std::string&) {
         EXPECT_EQ("{}\n", read_file(dir / "out.json"));
         EXPECT_FALSE(fs::exists(dir / "screen.log")) << "a screen was shown";
       }},
      {"a second hard link",
       [](const fs::path& dir) { fs::create_hard_link(dir / "record.json", dir / "other.json"); },
       {}, 0, "",
       [](const fs::path& dir, const std::string& before) {
         EXPECT_TRUE(handed_back(dir / "record.json"));
         EXPECT_EQ(before, read_file(dir / "other.json"));
         EXPECT_EQ(1u, status_of(dir / "record.json").st_nlink);
       }},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    mode(dir.path(), 0755);  // the record is nobody's to read but for its access list
    const std::string record = sample_record_with(dir, Json::object());
    mode(record, 0644);
    c.setup(dir.path());
    const std::string before = read_file(record);
    std::vector<std::string> args = {"report", record};
    for (std::string arg : c.args) {
      for (std::size_t at; (at = arg.find("DIR")) != std::string::npos;) arg.replace(at, 3, dir.path().string());
      args.push_back(arg);
    }
    args.insert(args.end(), {"--screen-log", (dir / "screen.log").string(), "--keys", "END", "--today", kToday});
    const ProgramResult r = run_affinity(args);
    std::string want_err = c.want_err;
    for (std::size_t at; (at = want_err.find("DIR")) != std::string::npos;) want_err.replace(at, 3, dir.path().string());
    EXPECT_EQ(c.want_status, r.status) << c.name << ": " << r.err;
    EXPECT_EQ(want_err, r.err) << c.name;
    c.after(dir.path(), before);
  }
}

// Two options that reach one file are refused before either is opened, whatever spelling or link
// leads there.
TEST(RecordPlace, OutputsThatAreTheRecordOrEachOther) {
  struct Case {
    std::vector<std::string> args;  // DIR stands for the folder
    int want_status;
    std::string want_err;           // after "affinity: "
  };
  // DIR/o.json and DIR/p.out do not exist when the run starts, so DIR/./o.json has to be
  // recognised by its path, there being no file yet to compare. For a link, the message gives the
  // path as typed and then the record it leads to.
  const Case kCases[] = {
      {{"--printer", "DIR/record.json"}, 2, "--printer DIR/record.json: is the record DIR/record.json"},
      {{"--printer", "DIR/link.json"}, 2, "--printer DIR/link.json: is the record DIR/record.json"},
      {{"--printer", "DIR/p.out", "--screen-log", "DIR/record.json"}, 2,
       "--screen-log DIR/record.json: is the record DIR/record.json"},
      {{"--printer", "DIR/p.out", "--screen-log", "DIR/p.out"}, 2,
       "--screen-log DIR/p.out: is the same file as --printer DIR/p.out"},
      {{"--printer", "DIR/p.out", "--out", "DIR/o.json", "--screen-log", "DIR/./o.json"}, 2,
       "--screen-log DIR/./o.json: is the same file as --out DIR/o.json"},
      {{"--printer", "DIR/o.json", "--out", "DIR/o.json"}, 2, "--printer DIR/o.json: is the same file as --out DIR/o.json"},
      // The record may be named as --out; devices take any number of writers.
      {{"--printer", "DIR/p.out", "--out", "DIR/link.json"}, 0, ""},
      {{"--printer", "/dev/null", "--screen-log", "/dev/null", "--out", "/dev/null"}, 0, ""},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const std::string record = sample_record_with(dir, Json{{"output_device", "P"}});
    // The relative target is resolved from the link's own folder, so it leads to DIR/record.json.
    fs::create_symlink("record.json", dir / "link.json");
    const std::string before = read_file(record);
    std::vector<std::string> args = {"report", record};
    for (std::string arg : c.args) {
      for (std::size_t at; (at = arg.find("DIR")) != std::string::npos;) arg.replace(at, 3, dir.path().string());
      args.push_back(arg);
    }
    args.insert(args.end(), {"--keys", "", "--today", kToday});
    const ProgramResult r = run_affinity(args);
    std::string want_err = c.want_err;
    for (std::size_t at; (at = want_err.find("DIR")) != std::string::npos;) want_err.replace(at, 3, dir.path().string());
    EXPECT_EQ(c.want_status, r.status) << c.args.front() << " " << c.args.back() << ": " << r.err;
    // For the accepted cases the status alone is checked, as their runs may change the record or
    // create the printout.
    if (c.want_status != 0) {
      EXPECT_EQ("affinity: " + want_err + "\n", r.err);
      EXPECT_EQ(before, read_file(record)) << want_err;
      // In the cases that name DIR/p.out as a valid printer, the conflict lies in another option,
      // and it must be found before the printer file is created.
      EXPECT_FALSE(fs::exists(dir / "p.out")) << want_err << ": the printer was opened";
    }
  }
}

// An empty path names no record: refused up front as an input error, and
// written to nowhere (no temporary file made in the working folder).
TEST(RecordPlace, AnEmptyPathIsRefusedUpFrontAndNotWritten) {
  try {
    RecordDocument::check_write_target("");
    ADD_FAILURE() << "an empty path was taken";
  } catch (const InputError& e) {
    EXPECT_STREQ("an empty path names no file", e.what());
  }
  TempDir dir;
  const fs::path working = fs::current_path();
  fs::current_path(dir.path());
  try {
    RecordDocument(HandOffRecord{}).write_file("");
    ADD_FAILURE() << "an empty path was written";
  } catch (const RunError& e) {
    EXPECT_STREQ("an empty path names no file", e.what());
  }
  fs::current_path(working);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace

}  // namespace affinity
