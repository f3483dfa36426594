#include "base/file_bytes.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "support/program.h"

namespace affinity {
namespace {

using testing_support::TempDir;
using testing_support::write_file;

base::FileIdentity identity_now(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0);
  return base::identity_of(status);
}

// A file written between the open and the read (as a reader that locks in
// between may see) is read as it is at the read, whole or cut at the bound,
// and its identity is the file's as read.
TEST(FileBytes, ReadsTheFileAsItIsAtTheReadWhateverItsSizeAtTheOpen) {
  struct Case {
    const char* name;
    std::string at_open;
    std::string at_read;  // written over in place after the open
    std::size_t bound;
    std::string bytes;
    std::size_t size;
  };
  const std::string long_text(10000, 'x');
  const Case cases[] = {
      {"unchanged", "abcdef", "abcdef", 100, "abcdef", 6},
      {"unchanged, cut at the bound", "abcdef", "abcdef", 4, "abcd", 6},
      {"grown", "abc", "abcdefghij", 100, "abcdefghij", 10},
      {"grown far past the first read", "a", long_text, 20000, long_text, 10000},
      {"grown past the bound", "abc", "abcdefghij", 5, "abcde", 10},
      {"shrunk", "abcdefghij", "abc", 100, "abc", 3},
      {"empty at the open", "", "abc", 100, "abc", 3},
      {"emptied", "abc", "", 100, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto path = dir / "file";
    write_file(path, c.at_open);
    base::FileBytes out;
    const base::ReadOnlyFile file = base::open_regular_file(path, out);
    ASSERT_TRUE(file.is_open());
    write_file(path, c.at_read);
    base::read_open_file(file, c.bound, out);
    EXPECT_EQ(out.fault, "");
    EXPECT_EQ(out.bytes, c.bytes);
    EXPECT_EQ(out.size, c.size);
    EXPECT_EQ(out.cut(), c.size > c.bytes.size());
    EXPECT_EQ(out.identity.size, static_cast<std::int64_t>(c.size));
    EXPECT_EQ(out.identity.inode, identity_now(path).inode);
  }
}

TEST(FileBytes, ReadsAFileWholeOrCutAtTheBoundWithItsIdentity) {
  TempDir dir;
  const auto path = dir / "file";
  write_file(path, "0123456789");
  const base::FileBytes whole = base::read_regular_file(path, 10);
  EXPECT_EQ(whole.bytes, "0123456789");
  EXPECT_FALSE(whole.cut());
  EXPECT_EQ(whole.identity, identity_now(path));
  const base::FileBytes cut = base::read_regular_file(path, 9);
  EXPECT_EQ(cut.bytes, "012345678");
  EXPECT_EQ(cut.size, 10u);
  EXPECT_TRUE(cut.cut());
}

}  // namespace
}  // namespace affinity
