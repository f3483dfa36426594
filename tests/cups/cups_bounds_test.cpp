// How long a CUPS job's title and options may be: as long as the server
// keeps them as given, and a longer one is one line at start-up, nothing
// sent. Against a CUPS server started for the test (never the system's).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/cups_server.h"
#include "support/print_fixture.h"
#include "support/program.h"

namespace affinity {
namespace {

using namespace print_testing;
using testing_support::CupsServer;

std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// A title of up to 255 bytes (a job name's room in IPP) and an option of up
// to a 255-byte name and a 1023-byte value reach the printer as given; a
// longer one, which the server would replace ("Untitled") or could not be
// sent at all, is refused before anything is shown.
TEST(CupsJob, TitlesAndOptionsGoAsGivenOrAreRefusedAtStartUp) {
  const std::string title_255 = "Affinity: " + std::string(245, 't');
  const std::string wide_title = repeated("\xc3\xa9", 127);  // 254 bytes, 127 characters
  const std::string value_1023(1023, 'v');
  const std::string name_255 = "x-" + std::string(253, 'n');
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string title;   // the job's, when it is sent
    std::string option;  // among the job's options, when it is sent
    std::string says;    // the refusal, when it is refused
  };
  const Case kCases[] = {
      {"a title of 255 bytes", {"--title", title_255}, title_255, "", ""},
      {"a title of 254 bytes in 127 characters", {"--title", wide_title}, wide_title, "", ""},
      {"an empty title", {"--title", ""}, "", "", ""},
      {"an option value of 1023 bytes", {"--option", "x-note=" + value_1023}, "", "x-note=" + value_1023, ""},
      {"an option name of 255 bytes", {"--option", name_255 + "=v"}, "", name_255 + "=v", ""},
      {"a title of 256 bytes",
       {"--title", title_255 + "t"},
       "",
       "",
       "affinity: --title: 256 bytes, more than the 255 a CUPS job's name holds\n"},
      {"a title of 300 characters",
       {"--title", std::string(300, 'T')},
       "",
       "",
       "affinity: --title: 300 bytes, more than the 255 a CUPS job's name holds\n"},
      {"a title of 100 KB",
       {"--title", std::string(100000, 'T')},
       "",
       "",
       "affinity: --title: 100000 bytes, more than the 255 a CUPS job's name holds\n"},
      {"an option value of 1024 bytes",
       {"--option", "x-note=" + value_1023 + "v"},
       "",
       "",
       "affinity: --option x-note=" + std::string(40, 'v') +
           "...: a value of 1024 bytes, more than the 1023 CUPS takes for an option's value\n"},
      {"an option value of 70 KB",
       {"--option", "x-note=" + std::string(70000, 'v')},
       "",
       "",
       "affinity: --option x-note=" + std::string(40, 'v') +
           "...: a value of 70000 bytes, more than the 1023 CUPS takes for an option's value\n"},
      {"an option name of 256 bytes",
       {"--option", name_255 + "n=v"},
       "",
       "",
       "affinity: --option " + name_255.substr(0, 40) +
           "...: a name of 256 bytes, more than the 255 CUPS takes for an option's name\n"},
  };
  CupsServer server({{"office"}});
  int job = 0;
  for (const Case& c : kCases) {
    TempDir dir;
    const std::string record = sample_record_with(dir, kPrinted);
    const std::string before = read_file(record);
    std::vector<std::string> args = {"--printer", "cups:office"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = report(record, args, {server.environment(), "LPDEST", "PRINTER"});
    if (!c.says.empty()) {
      EXPECT_EQ(2, r.status) << c.name;
      EXPECT_EQ(c.says, r.err) << c.name;
      EXPECT_EQ("", r.out) << c.name;
      EXPECT_EQ(before, read_file(record)) << c.name;
      continue;
    }
    ASSERT_EQ(0, r.status) << c.name << ": " << r.err;
    // The raw queue declares nothing for these options: a warning for each.
    std::string warned;
    for (std::size_t i = 0; i + 1 < c.args.size(); ++i) {
      if (c.args[i] != "--option") continue;
      warned += "affinity: warning: cups:office declares nothing for " + c.args[i + 1].substr(0, c.args[i + 1].find('=')) +
                "; the option is sent unchecked, for the server to take or leave\n";
    }
    EXPECT_EQ(warned + "sent 5 pages to cups:office as job office-" + std::to_string(++job) + "\n", r.err) << c.name;
    const auto captured = server.wait_for_job(job);
    EXPECT_EQ(c.title.empty() && c.args.front() != "--title" ? "Affinity: Margaret and Ben" : c.title, captured.title)
        << c.name;
    if (!c.option.empty()) {
      const std::vector<std::string> options = captured.option_words();
      EXPECT_NE(options.end(), std::find(options.begin(), options.end(), c.option)) << c.name;
    }
  }
  // Nothing of a refused run reached the server.
  EXPECT_EQ(job, static_cast<int>(server.captured_jobs().size()));
}

}  // namespace
}  // namespace affinity
