// `affinity textbase build` into a folder with something planted in it, or
// that the user may only partly change: no planted link is followed, a build
// that fails leaves the folder's files exactly as they were, and the error
// gives the real cause.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/program.h"

namespace affinity {

namespace {

using testing_support::ProgramResult;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;
namespace fs = std::filesystem;

const fs::path kSources = fs::path(AFFINITY_SOURCE_DIR) / "samples/textbase";

ProgramResult build(const fs::path& out, bool as_nobody) {
  if (!as_nobody) return testing_support::run_affinity({"textbase", "build", kSources.string(), out.string()});
  return testing_support::run_affinity_as_nobody(
      {"textbase", "build", testing_support::readable_by_nobody(kSources).string(), out.string()});
}

TEST(TextBaseBuildFaults, PlantedLinksAndFoldersPartlyTheUsers) {
  struct Case {
    const char* name;
    bool as_nobody;
    // Makes DIR/out (with an earlier build in it where `built_before`).
    std::function<void(const fs::path& dir)> setup;
    int want_status;
    std::string want_err;  // DIR stands for the folder; empty: no error
  };
  const uid_t nobody = ::getpwnam("nobody")->pw_uid;
  auto earlier_build = [](const fs::path& dir) {
    ASSERT_EQ(0, testing_support::run_affinity({"textbase", "build", kSources.string(), (dir / "out").string()}).status);
  };
  const Case kCases[] = {
      {"links planted where the old build put its temporary files", false,
       [&](const fs::path& dir) {
         earlier_build(dir);
         write_file(dir / "victim", "the victim's own bytes\n");
         fs::create_symlink(dir / "victim", dir / "out/2P1.INX.new");
         fs::create_symlink(dir / "victim", dir / "out/WORDS.TXT.new");
       },
       0, ""},
      {"one old file that is not the user's, in a sticky folder", true,
       [&](const fs::path& dir) {
         earlier_build(dir);
         for (const auto& entry : fs::directory_iterator(dir / "out")) ::chown(entry.path().c_str(), nobody, 0);
         ::chown((dir / "out/3P3.NTX").c_str(), 0, 0);
         ::chmod((dir / "out").c_str(), 01777);
       },
       1, "DIR/out/3P3.NTX: cannot be written: Operation not permitted"},
      {"a folder the user cannot write", true,
       [&](const fs::path& dir) {
         earlier_build(dir);
         ::chmod((dir / "out").c_str(), 0755);
       },
       1, ": cannot be written: the folder DIR/out: Permission denied"},
  };
  for (const Case& c : kCases) {
    if (c.as_nobody && !testing_support::can_run_as_nobody()) continue;
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    c.setup(dir.path());
    const auto before = testing_support::folder_content(dir / "out");
    const std::string victim = fs::exists(dir / "victim") ? read_file(dir / "victim") : "";
    const ProgramResult r = build(dir / "out", c.as_nobody);
    std::string want_err = c.want_err;
    for (std::size_t at; (at = want_err.find("DIR")) != std::string::npos;) want_err.replace(at, 3, dir.path().string());
    EXPECT_EQ(c.want_status, r.status) << c.name << ": " << r.err;
    if (c.want_status == 0) {
      // The planted links lead nowhere the build wrote.
      EXPECT_EQ(victim, read_file(dir / "victim")) << c.name;
      const auto after = testing_support::folder_content(dir / "out");
      EXPECT_EQ(before.size(), after.size()) << c.name << ": files left beside the bases";
    } else {
      EXPECT_NE(std::string::npos, r.err.find(want_err + "\n")) << c.name << ": " << r.err;
      EXPECT_EQ(before, testing_support::folder_content(dir / "out")) << c.name << ": the folder was changed";
    }
  }
}

}  // namespace

}  // namespace affinity
