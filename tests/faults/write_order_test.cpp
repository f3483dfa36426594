// The order in which the handed-back record reaches the disk, as the system
// calls show it: the new text is synced in its temporary file, the temporary
// takes the record's name, and then the folder is synced, so that after a
// crash the record is either the old text or the whole new one.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/program.h"

namespace affinity {

namespace {

using testing_support::read_file;
using testing_support::TempDir;


TEST(RecordWriteOrder, TheTemporaryIsSyncedThenRenamedThenTheFolderIsSynced) {
  if (testing_support::run_program("strace", {"-V"}).status != 0) GTEST_SKIP() << "strace is not installed";
  TempDir dir;
  const std::filesystem::path record = dir / "record.json";
  std::filesystem::copy_file(testing_support::sample_record(), record);
  const std::filesystem::path trace = dir / "trace.txt";
  const auto r = testing_support::run_program(
      "strace", {"-f", "-y", "-qq", "-o", trace.string(), "-e", "trace=fsync,fdatasync,rename,renameat,renameat2",
                 AFFINITY_EXE, "report", record.string(), "--keys", "END", "--today", testing_support::kToday},
      {"ASAN_OPTIONS=detect_leaks=0"});  // a sanitized build's leak check cannot run under a tracer
  ASSERT_EQ(0, r.status) << r.err;
  ASSERT_NE(read_file(testing_support::sample_record()), read_file(record)) << "the record was handed back";

  std::vector<std::string> calls;
  std::istringstream lines(read_file(trace));
  for (std::string line; std::getline(lines, line);) {
    // Each line starts with the process id, padded with blanks.
    if (line.find(dir.path().string()) != std::string::npos) calls.push_back(line.substr(line.find_first_not_of("0123456789 ")));
  }
  // rename("DIR/.record.json.XXXXXX", "DIR/record.json") = 0, or renameat's form.
  const std::string to = "\"" + record.string() + "\"";
  std::size_t renamed = calls.size();
  std::string temporary;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (!calls[i].starts_with("rename") || calls[i].find(to) == std::string::npos) continue;
    renamed = i;
    const std::size_t open = calls[i].find('"');
    temporary = calls[i].substr(open + 1, calls[i].find('"', open + 1) - open - 1);
  }
  ASSERT_LT(renamed, calls.size()) << "no rename onto the record in:\n" << read_file(trace);
  ASSERT_FALSE(temporary.empty());
  auto synced = [&](std::size_t i, const std::string& path) {
    return (calls[i].starts_with("fsync(") || calls[i].starts_with("fdatasync(")) &&
           calls[i].find("<" + path + ">") != std::string::npos && calls[i].ends_with("= 0");
  };
  bool temporary_synced = false;
  for (std::size_t i = 0; i < renamed; ++i) temporary_synced = temporary_synced || synced(i, temporary);
  bool folder_synced = false;
  for (std::size_t i = renamed + 1; i < calls.size(); ++i) folder_synced = folder_synced || synced(i, dir.path().string());
  EXPECT_TRUE(temporary_synced) << "the temporary " << temporary << " is not synced before the rename:\n"
                                << read_file(trace);
  EXPECT_TRUE(folder_synced) << "the folder is not synced after the rename:\n" << read_file(trace);
}

}  // namespace

}  // namespace affinity
