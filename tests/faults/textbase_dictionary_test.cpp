// A text base is only readable with the dictionary it was coded against: a
// build never leaves a base that its new WORDS.TXT does not decode, and
// `check` and the report refuse a base coded against another dictionary.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/program.h"

namespace affinity {

namespace {

using testing_support::ProgramResult;
using testing_support::read_file;
using testing_support::run_affinity;
using testing_support::TempDir;
using testing_support::write_file;
namespace fs = std::filesystem;

const fs::path kSources = fs::path(AFFINITY_SOURCE_DIR) / "samples/textbase";

// The sample's sources without 2P6.txt, and 2P1.txt with one more passage,
// whose new words change the dictionary.
void changed_sources(const fs::path& dir) {
  fs::create_directories(dir);
  for (const auto& item : fs::directory_iterator(kSources)) {
    if (item.path().filename() != "2P6.txt") fs::copy_file(item.path(), dir / item.path().filename());
  }
  write_file(dir / "2P1.txt", read_file(dir / "2P1.txt") + "\n@ZZNEW\nquixotic zephyrs wobble\n");
}

TEST(TextBaseDictionary, BuildLeavesNoBaseItsDictionaryDoesNotDecode) {
  TempDir tmp;
  const fs::path out = tmp / "tb";
  ASSERT_EQ(0, run_affinity({"textbase", "build", kSources.string(), out.string()}).status);
  const std::string words = read_file(out / "WORDS.TXT");
  const std::string index = read_file(out / "2P6.INX");
  changed_sources(tmp / "src");

  const ProgramResult r = run_affinity({"textbase", "build", (tmp / "src").string(), out.string()});
  EXPECT_EQ(2, r.status);
  EXPECT_EQ("affinity: " + (out / "2P6.INX").string() +
                ": no source builds the base 2P6, and it would be left coded against another word dictionary "
                "than the new WORDS.TXT: remove its .INX and .NTX from " +
                out.string() + ", or add its source\n",
            r.err);
  EXPECT_EQ(words, read_file(out / "WORDS.TXT"));  // nothing written
  EXPECT_EQ(index, read_file(out / "2P6.INX"));

  // Without the stale base the build goes through.
  fs::remove(out / "2P6.INX");
  fs::remove(out / "2P6.NTX");
  EXPECT_EQ(0, run_affinity({"textbase", "build", (tmp / "src").string(), out.string()}).status);
}

TEST(TextBaseDictionary, CheckAndReportRefuseABaseCodedAgainstAnotherDictionary) {
  TempDir tmp;
  const fs::path out = tmp / "tb";
  const fs::path other = tmp / "other";
  ASSERT_EQ(0, run_affinity({"textbase", "build", kSources.string(), out.string()}).status);
  changed_sources(tmp / "src");
  ASSERT_EQ(0, run_affinity({"textbase", "build", (tmp / "src").string(), other.string()}).status);
  // 2P6 of the first build beside the other build's dictionary.
  for (const char* name : {"2P6.INX", "2P6.NTX"}) fs::copy_file(out / name, other / name);

  const std::string fault = (other / "2P6.INX").string() + ": coded against another word dictionary than " +
                            (other / "WORDS.TXT").string() + ": build the folder again from its sources";
  const ProgramResult check = run_affinity({"textbase", "check", other.string()});
  EXPECT_EQ(1, check.status);
  EXPECT_NE(std::string::npos, check.out.find(fault)) << check.out;

  const std::string record = testing_support::sample_record_with(tmp, {{"output_device", "F"}});
  const ProgramResult report =
      run_affinity({"report", record, "--textbase", other.string(), "--keys", "END", "--out", "-"});
  EXPECT_EQ(2, report.status);
  EXPECT_EQ("affinity: text base " + other.string() + ": " + fault + "\n", report.err);
}

TEST(TextBaseDictionary, BuildRefusesASourceThatIsNoRegularFile) {
  TempDir tmp;
  const fs::path src = tmp / "src";
  fs::create_directories(src);
  fs::copy_file(kSources / "2P1.txt", src / "2P1.txt");
  for (const bool fifo : {false, true}) {
    fs::remove_all(src / "2P2.txt");
    if (fifo) {
      ASSERT_EQ(0, ::mkfifo((src / "2P2.txt").c_str(), 0600));
    } else {
      fs::create_directory(src / "2P2.txt");
    }
    const ProgramResult r = run_affinity({"textbase", "build", src.string(), (tmp / "out").string()});
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("affinity: " + (src / "2P2.txt").string() + ": not a regular file\n", r.err);
    EXPECT_FALSE(fs::exists(tmp / "out"));
  }
}

}  // namespace

}  // namespace affinity
