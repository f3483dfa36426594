// `affinity report --warn-missing`: the passages the report looked up and did
// not find, on standard error once the report is over; the report itself is
// the same.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/program.h"

namespace affinity {

namespace {

using testing_support::read_file;
using testing_support::run_affinity;
using testing_support::TempDir;

using testing_support::kToday;

TEST(ReportWarnMissing, ListsEveryPassageLookedUpAndNotFound) {
  TempDir dir;
  // The sample sources without the pair passage the sample record's persons
  // get in chapter 2P2 ("P" and "U").
  const std::filesystem::path samples = std::filesystem::path(AFFINITY_SOURCE_DIR) / "samples" / "textbase";
  std::filesystem::create_directories(dir / "src");
  for (const auto& item : std::filesystem::directory_iterator(samples)) {
    std::string text = read_file(item.path());
    if (item.path().filename() == "2P2.txt") {
      const std::size_t from = text.find("@22P-U\n");
      ASSERT_NE(std::string::npos, from);
      text.erase(from, text.find("\n@", from + 1) + 1 - from);
    }
    testing_support::write_file(dir / "src" / item.path().filename(), text);
  }
  const std::string bases = (dir / "bases").string();
  ASSERT_EQ(0, run_affinity({"textbase", "build", (dir / "src").string(), bases}).status);

  const std::string record = testing_support::sample_record_with(dir, {{"output_device", "P"}});
  const auto report = [&](const std::string& name, std::vector<std::string> extra,
                          const std::vector<std::string>& environment) {
    std::vector<std::string> args = {"report", record, "--textbase", bases, "--printer", (dir / name).string(),
                                     "--keys", "", "--today", kToday, "--out", (dir / (name + ".json")).string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_affinity(args, environment);
  };
  const std::string warning = "affinity: warning: text base 2P2 has no passage \"22P-U\"\n";
  // The line every printed run ends with.
  const auto printed = [&](const std::string& name) { return "printed 5 pages to " + (dir / name).string() + "\n"; };

  const auto quiet = report("quiet.prn", {}, {"AFFINITY_WARN_MISSING=0"});
  ASSERT_EQ(0, quiet.status) << quiet.err;
  EXPECT_EQ(printed("quiet.prn"), quiet.err);
  const auto flagged = report("flagged.prn", {"--warn-missing"}, {});
  ASSERT_EQ(0, flagged.status) << flagged.err;
  EXPECT_EQ(warning + printed("flagged.prn"), flagged.err);
  const auto by_environment = report("environment.prn", {}, {"AFFINITY_WARN_MISSING=1"});
  ASSERT_EQ(0, by_environment.status) << by_environment.err;
  EXPECT_EQ(warning + printed("environment.prn"), by_environment.err);

  EXPECT_EQ(read_file(dir / "quiet.prn"), read_file(dir / "flagged.prn"));
  EXPECT_EQ(read_file(dir / "quiet.prn.json"), read_file(dir / "flagged.prn.json"));
}

}  // namespace

}  // namespace affinity
