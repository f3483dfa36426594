// What the program writes about its input: text it quotes from a record, a
// file name or a text base never reaches the terminal as control codes.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "support/program.h"

namespace affinity {

namespace {

using testing_support::run_affinity;
using testing_support::sample_record_with;
using testing_support::TempDir;
using Json = nlohmann::ordered_json;

// The control characters of `text` but its line feeds, as "\xNN" each.
std::string control_bytes(const std::string& text) {
  std::string found;
  for (const char c : text) {
    // Without the cast, a byte of 0x80 or more is negative where char is signed, so it would pass
    // the test for below 0x20 and UTF-8 text would count as control codes.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) {
      char shown[8];
      std::snprintf(shown, sizeof shown, "\\x%02x", byte);
      found += shown;
    }
  }
  return found;
}

int line_count(const std::string& text) {
  int count = 0;
  // The comparison adds 1 or 0. A last line without its line feed is not counted, so the callers'
  // expected 1 also demands that the message ends its line.
  for (const char c : text) count += c == '\n';
  return count;
}

TEST(Messages, ControlCharactersTheyQuoteAreWrittenOutOnOneWholeLine) {
  TempDir dir;
  struct Case {
    const char* name;
    std::vector<std::string> args;  // the record's path is appended to a case without one
    Json changes;
    std::string shown;  // a part of the message
  };
  // The ESC and BEL are part of the file's real name, and a lone "{" is not valid JSON, so the run
  // has to fail with a message that quotes the path.
  const std::string odd_name = (dir / "r\x1b]0;PWNED\x07.json").string();
  testing_support::write_file(odd_name, "{");
  // The explicit length 3 keeps the NUL inside the value (P, NUL, x); built from the bare literal,
  // the string would stop after the P.
  const Case kCases[] = {
      {"escape sequences", {"report"}, {{"output_device", "\x1b[2J\x1b]0;PWNED\x07"}},
       "output_device: \"\\u001b[2J\\u001b]0;PWNED\\u0007\""},
      {"a NUL byte", {"report"}, {{"output_device", std::string("P\0x", 3)}}, "output_device: \"P\\u0000x\""},
      {"a line feed and a carriage return", {"report"}, {{"output_device", "a\nb\rc"}},
       "output_device: \"a\\u000ab\\u000dc\""},
      {"tab and DEL", {"report"}, {{"output_device", "a\tb\x7f"}}, "output_device: \"a\\u0009b\\u007f\""},
      {"a file name", {"report", odd_name}, nullptr, "r\\u001b]0;PWNED\\u0007.json"},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> args = c.args;
    // The file name case already has two words, so its null changes are not used; the others get a
    // record made with their changes.
    if (args.size() == 1) args.push_back(sample_record_with(dir, c.changes));
    args.insert(args.end(), {"--today", testing_support::kToday});
    if (args[0] == "report") args.insert(args.end(), {"--keys", "END"});
    const auto r = run_affinity(args);
    EXPECT_EQ(2, r.status) << c.name << ": " << r.err;
    EXPECT_EQ("", control_bytes(r.err)) << c.name << ": " << r.err;
    // control_bytes lets line feeds through, so this count is what catches one quoted raw: "a\nb"
    // written as it stands would give 2.
    EXPECT_EQ(1, line_count(r.err)) << c.name << ": " << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.shown)) << c.name << ": " << r.err;
  }
}

TEST(Messages, ExplainWritesOutControlCharactersOfNamesAndKeepsItsLines) {
  TempDir dir;
  const std::string record =
      sample_record_with(dir, {{"report_names", {"ANNA\x1b]0;PWNED\x07", std::string("BOB\0BY", 6)}}});
  // The unchanged sample gives the line count to compare with: control codes in a name must
  // neither add a line nor take one away.
  const auto plain = run_affinity({"explain", testing_support::sample_record().string(), "--today", testing_support::kToday});
  const auto r = run_affinity({"explain", record, "--today", testing_support::kToday});
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ("", control_bytes(r.out));
  EXPECT_NE(std::string::npos, r.out.find("ANNA\\u001b]0;PWNED\\u0007")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("BOB\\u0000BY")) << r.out;
  EXPECT_EQ(line_count(plain.out), line_count(r.out));
}

// Output that cannot be written is a failure that names its reason, status 1,
// for every command that writes to standard output.
TEST(Messages, StandardOutputThatCannotBeWrittenNamesTheReasonAndFails) {
  const std::string record = testing_support::sample_record().string();
  const std::string textbase = testing_support::sample_textbase().string();
  const std::vector<std::string> kCommands[] = {
      {"profile", record},
      {"explain", record},
      {"explain", record, "--json"},
      {"textbase", "keys"},
      {"textbase", "dump", textbase, "2P2"},
      {"textbase", "check", textbase},
      {"--help"},
      {"report", "--help"},
      {"--version"},
  };
  TempDir dir;
  for (const std::vector<std::string>& args : kCommands) {
    std::string name;
    for (const std::string& a : args) name += a + " ";
    // /dev/full is the Linux device that opens normally and fails every write with ENOSPC, which
    // supplies the reason text expected below.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_LE(0, full);
    const pid_t pid = testing_support::start_affinity(args, full, dir / "err");
    ::close(full);
    // Waiting comes first because the error file is complete only once the program has ended, and
    // the next command reuses its name.
    EXPECT_EQ(1, testing_support::wait_for_exit(pid)) << name;
    EXPECT_EQ("affinity: standard output: cannot be written: No space left on device\n",
              testing_support::read_file(dir / "err"))
        << name;
  }
}

}  // namespace

}  // namespace affinity
