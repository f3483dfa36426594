#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "affinity/errors.h"
#include "support/program.h"

namespace affinity {

namespace {

// Runs a command with standard output on a device that takes nothing
// (/dev/full) and gives the message of the failure it throws.
std::string failure_with_full_output(const std::function<int()>& command) {
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int full = open("/dev/full", O_WRONLY);
  if (saved < 0 || full < 0) return "(cannot open /dev/full)";
  dup2(full, STDOUT_FILENO);
  close(full);
  std::string message = "(no error)";
  try {
    command();
  } catch (const RunError& e) {
    message = e.what();
  }
  std::clearerr(stdout);
  std::fflush(stdout);
  std::clearerr(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  return message;
}

// Output that cannot be written is a failure, not a silent success.
TEST(TextbaseCommands, OutputThatCannotBeWrittenFails) {
  testing_support::TempDir damaged;
  testing_support::write_file(damaged / "WORDS.TXT", "THE\n");
  const std::string textbase = testing_support::sample_textbase().string();
  struct Case {
    const char* name;
    std::function<int()> command;
  };
  const Case kCases[] = {
      {"dump", [&] { return cli::textbase_dump_command(textbase, "2P2"); }},
      {"check with faults", [&] { return cli::textbase_check_command(damaged.path().string()); }},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ("standard output: cannot be written: No space left on device", failure_with_full_output(c.command))
        << c.name;
  }
}

// The sample sources copied into `dir`, with `change` made to the text of
// the one named `name`.
void copy_sample_sources(const std::filesystem::path& dir, const std::string& name,
                         const std::function<std::string(std::string)>& change) {
  const std::filesystem::path samples = std::filesystem::path(AFFINITY_SOURCE_DIR) / "samples" / "textbase";
  std::filesystem::create_directories(dir);
  for (const auto& item : std::filesystem::directory_iterator(samples)) {
    std::string text = testing_support::read_file(item.path());
    if (item.path().filename() == name) text = change(text);
    testing_support::write_file(dir / item.path().filename(), text);
  }
}

// A build of sources that lack a key the report asks for says so as check
// does: a warning, or with --strict a fault and status 1; the sample's
// sources build without a word on standard error.
TEST(TextbaseBuildCommand, SaysWhichKeysTheReportAsksForTheBasesLack) {
  testing_support::TempDir dir;
  copy_sample_sources(dir / "src", "2P2.txt", [](std::string text) {
    const std::size_t from = text.find("@22ERR\n");
    const std::size_t to = text.find("\n@", from + 1);
    EXPECT_NE(std::string::npos, from);
    return text.erase(from, to + 1 - from);
  });
  struct Case {
    const char* name;
    std::string sources;
    bool strict;
    int status;
    std::string err;
  };
  const std::string lacks = "2P2.INX: %sno passage \"22ERR\" (chapter 2P2, first person's passage, no letter (\"ERR\"))\n";
  const std::string samples = (std::filesystem::path(AFFINITY_SOURCE_DIR) / "samples" / "textbase").string();
  const Case kCases[] = {
      {"a key lacking", (dir / "src").string(), false, 0, "warning: "},
      {"a key lacking, strict", (dir / "src").string(), true, 1, ""},
      {"the sample", samples, false, 0, "-"},
      {"the sample, strict", samples, true, 0, "-"},
  };
  int n = 0;
  for (const Case& c : kCases) {
    const std::string out = (dir / ("out" + std::to_string(++n))).string();
    std::vector<std::string> args = {"textbase", "build", c.sources, out};
    if (c.strict) args.push_back("--strict");
    const auto r = testing_support::run_affinity(args);
    EXPECT_EQ(c.status, r.status) << c.name << ": " << r.err;
    char line[200];
    std::snprintf(line, sizeof line, lacks.c_str(), c.err.c_str());
    EXPECT_EQ(c.err == "-" ? "" : out + "/" + line, r.err) << c.name;
    EXPECT_NE(std::string::npos, r.out.find(" bases, ")) << c.name << ": " << r.out;
  }
}

// A base with one passage the report asks for removed and one it never asks
// for added: a warning each, and with --strict the missing one is a fault.
TEST(TextbaseCheckCommand, ReportsKeysTheReportAsksForAndDeadText) {
  testing_support::TempDir dir;
  copy_sample_sources(dir / "src", "2P4A.txt", [](std::string text) {
    const std::size_t from = text.find("@24J-U\n");
    const std::size_t to = text.find("\n@", from + 1);
    EXPECT_NE(std::string::npos, from);
    return text.erase(from, to + 1 - from) + "\n@24ZZ\nNo profile leads here.\n";
  });
  const std::string out = (dir / "out").string();
  const auto built = testing_support::run_affinity({"textbase", "build", (dir / "src").string(), out});
  ASSERT_EQ(0, built.status) << built.err;

  const std::string index = out + "/2P4A.INX: ";
  const std::string missing = "no passage \"24J-U\" (chapter 2P4, pair passage, letters J and U; also for";
  const auto warned = testing_support::run_affinity({"textbase", "check", out});
  EXPECT_EQ(0, warned.status) << warned.out;
  EXPECT_NE(std::string::npos, warned.out.find(index + "warning: " + missing)) << warned.out;
  EXPECT_NE(std::string::npos,
            warned.out.find(index + "warning: entry 58 \"24ZZ\": the report never looks this key up (dead text)\n"))
      << warned.out;

  const auto strict = testing_support::run_affinity({"textbase", "check", out, "--strict"});
  EXPECT_EQ(1, strict.status) << strict.out;
  EXPECT_EQ(0u, strict.out.find(index + missing)) << strict.out;
  EXPECT_NE(std::string::npos, strict.out.find("\"24ZZ\": the report never looks this key up")) << strict.out;

  // The sample base has every key and no dead text.
  const auto sample =
      testing_support::run_affinity({"textbase", "check", testing_support::sample_textbase().string(), "--strict"});
  EXPECT_EQ(0, sample.status) << sample.out;
  EXPECT_EQ(std::string::npos, sample.out.find("warning")) << sample.out;
  EXPECT_EQ(std::string::npos, sample.out.find("no passage")) << sample.out;
}

// A main-number passage for a main number outside the listed ones is looked
// up under its own value, so it is no dead text; one for 8, looked up as 1,
// is.
TEST(TextbaseCheckCommand, MainNumberPassagesOfTheFamilyAreNoDeadText) {
  testing_support::TempDir dir;
  copy_sample_sources(dir / "src", "3P2A.txt", [](std::string text) {
    return text + "\n@32MA44\nFor a main number of 44.\n\n@32MA8\nNever asked for.\n";
  });
  const std::string out = (dir / "out").string();
  const auto built = testing_support::run_affinity({"textbase", "build", (dir / "src").string(), out});
  ASSERT_EQ(0, built.status) << built.err;
  const auto checked = testing_support::run_affinity({"textbase", "check", out, "--strict"});
  EXPECT_EQ(0, checked.status) << checked.out;
  EXPECT_NE(std::string::npos, checked.out.find("\"32MA8\": the report never looks this key up")) << checked.out;
  EXPECT_EQ(std::string::npos, checked.out.find("32MA44")) << checked.out;
}

// A line the screen cuts and a placeholder left as written: `build` names the
// source line and column, `check` the entry, its line and column.
TEST(TextbaseCheckCommand, BuildAndCheckWarnAboutLinesTheScreenCuts) {
  testing_support::TempDir dir;
  const std::string long_line(80, 'a');
  const std::string late_names = std::string(58, 'b') + " /1xxxxxx /2x";
  copy_sample_sources(dir / "src", "2P2.txt", [&](std::string text) {
    return text + "\n@22ZZ\nfits\n" + long_line + "\n\\#" + long_line + "\n" + late_names + "\n";
  });
  const std::string written = testing_support::read_file(dir / "src/2P2.txt");
  const std::size_t header_line = static_cast<std::size_t>(std::count(written.begin(), written.end(), '\n')) - 4;
  const std::string out = (dir / "out").string();
  const auto built = testing_support::run_affinity({"textbase", "build", (dir / "src").string(), out});
  ASSERT_EQ(0, built.status) << built.err;
  const std::string source = (dir / "src/2P2.txt").string() + ":";
  const auto line = [&](std::size_t offset) { return std::to_string(header_line + offset); };
  for (const std::string& want :
       {source + line(2) + ":74: warning: text past screen column 79 (80 characters, 73 fit) is cut there on the screen",
        source + line(3) + ":75: warning: text past screen column 79 (81 characters",
        source + line(4) + ":69: warning: placeholder \"/2\" is left as written: filling stops after the one at "
                           "position 60"}) {
    EXPECT_NE(std::string::npos, built.err.find(want)) << want << "\n" << built.err;
  }

  const auto checked = testing_support::run_affinity({"textbase", "check", out});
  EXPECT_EQ(0, checked.status) << checked.out;
  const std::string entry = out + "/2P2.NTX: warning: entry ";
  EXPECT_NE(std::string::npos, checked.out.find("\"22ZZ\": line 2, column 74: text past screen column 79"))
      << checked.out;
  EXPECT_NE(std::string::npos, checked.out.find("\"22ZZ\": line 4, column 69: placeholder \"/2\" is left"))
      << checked.out;
  EXPECT_NE(std::string::npos, checked.out.find(entry)) << checked.out;
}

}  // namespace

}  // namespace affinity
