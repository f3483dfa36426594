/*
 * Runs the affinity program with good, wrong and odd command lines and checks the exit status and
 * the text on both output streams. The expectations come in two forms: tables of exact lines or
 * fragments written here, and one recorded text of many runs. For the second form, the result of a
 * run goes through shown_run, which makes it independent of the build folder and the version, and
 * the joined runs are compared with the golden file in the source tree. Some calls, such as
 * "reprot" and "textbase xyz", stand in both, so a reworded message has to be changed in the table
 * and in the golden file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "affinity/version.h"
#include "support/program.h"

namespace affinity {

namespace {

using testing_support::run_affinity;

// A usage error is one line on standard error, naming what is wrong and the
// help that tells more, with status 2.
TEST(Usage, ErrorsAreOneLineWithTheHelpToSee) {
  // `line` is the whole of standard error without its line feed, which the loop adds.
  struct Case {
    std::vector<std::string> args;
    const char* line;
  };
  // A word close to a known command gets that one name, while one far from them all, such as
  // "bogus", gets the list of commands. Inside `textbase` both the names and the help pointed to
  // are those of the subcommand. Options differ: one near a known name gets "did you mean", and
  // "--bogus" gets the plain "not expected" line. A word after "--" is no command, so "-- report"
  // reads like an empty call.
  const Case kCases[] = {
      {{"reprot", "r.json"}, "affinity: unknown command 'reprot' (the nearest is 'report'; see 'affinity --help')"},
      {{"porfile"}, "affinity: unknown command 'porfile' (the nearest is 'profile'; see 'affinity --help')"},
      {{"sevre"}, "affinity: unknown command 'sevre' (the nearest is 'serve'; see 'affinity --help')"},
      // Two edits in six letters: as far as a name is still told.
      {{"ropert"}, "affinity: unknown command 'ropert' (the nearest is 'report'; see 'affinity --help')"},
      {{"textbase", "bulid", "a", "b"},
       "affinity: unknown command 'bulid' (the nearest is 'build'; see 'affinity textbase --help')"},
      {{"bogus"},
       "affinity: unknown command 'bogus' (the commands are report, profile, explain, textbase, serve; see 'affinity --help')"},
      {{"textbase", "xyz"},
       "affinity: unknown command 'xyz' (the commands are build, dump, check, keys; see 'affinity textbase --help')"},
      {{"report", "r.json", "--today", "01-01-2000", "--today", "01-02-2000"},
       "affinity: --today is given 2 times; give it once (see 'affinity report --help')"},
      {{"report", "r.json", "--screen-log-attributes"},
       "affinity: --screen-log-attributes requires --screen-log (see 'affinity report --help')"},
      {{}, "affinity: a command is needed: report, profile, explain, textbase, serve (see 'affinity --help')"},
      {{"--", "report"}, "affinity: a command is needed: report, profile, explain, textbase, serve (see 'affinity --help')"},
      {{"report"}, "affinity: RECORD is required (see 'affinity report --help')"},
      {{"report", "r.json", "--bogus"},
       "affinity: The following argument was not expected: --bogus (see 'affinity report --help')"},
      {{"report", "mine.json", "--print", "report.pdf"},
       "affinity: unknown option --print; did you mean --printer? (see 'affinity report --help')"},
      {{"report", "r.json", "--tod", "01-01-2000"},
       "affinity: unknown option --tod; did you mean --today? (see 'affinity report --help')"},
      {{"report", "r.json", "--printer-line-end", "cr"},
       "affinity: --printer-line-end: cr not in {crlf,lf} (see 'affinity report --help')"},
  };
  for (const Case& c : kCases) {
    const auto r = run_affinity(c.args);
    // The joined words only label a failure; the empty call has an empty label.
    std::string name;
    for (const std::string& a : c.args) name += a + " ";
    EXPECT_EQ(2, r.status) << name;
    // Comparing the whole stream, not searching in it, is what proves the error is one line: a
    // second line or a usage text after it would fail here.
    EXPECT_EQ(std::string(c.line) + "\n", r.err) << name;
    EXPECT_EQ("", r.out) << name;
  }
}

// The report service reads its own options: a call that names it, wherever
// the word stands, is the service's, its help the service's own.
TEST(Usage, TheServiceIsListedAndItsCallsAreItsOwn) {
  const auto help = run_affinity({"--help"});
  // The line feed, the two spaces before and the two after make this match an entry in the command
  // list, not a mention of the word in running text.
  EXPECT_NE(std::string::npos, help.out.find("\n  serve  ")) << help.out;
  const auto own = run_affinity({"serve", "--help"});
  ASSERT_EQ(0, own.status) << own.err;
  EXPECT_NE(std::string::npos, own.out.find("--listen")) << own.out;
  // The element type of the list is deduced from the first entry, which therefore names its type;
  // the second can then be a bare brace list. Both put the help flag before the word and must
  // still give the service's help, not the program's.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help", "serve"}, {"-h", "serve"}}) {
    const auto r = run_affinity(args);
    EXPECT_EQ(0, r.status) << args[0];
    EXPECT_EQ(own.out, r.out) << args[0];
  }
}

TEST(Usage, ReportHelpNamesTypesDefaultsKeysAndExitStatuses) {
  const auto r = run_affinity({"report", "--help"});
  ASSERT_EQ(0, r.status) << r.err;
  // The build folder is joined in as a string literal at compile time, so the default shown for
  // --textbase must be the one of this very build. The other parts pin the value names, the
  // allowed set and the default after the "=".
  for (const char* part : {"RECORD FILE", "--textbase DIR=" AFFINITY_BINARY_DIR "/textbase", "--out FILE",
                           "--printer TARGET", "--printer-line-end END:{crlf,lf}=crlf", "--keys SCRIPT",
                           "--screen-log FILE", "--today DATE", "Keys on the screen:", "PGUP PGDN END HOME",
                           "KEY@N", "F1 ... F10,\n  F11, F12 and ALT-X (keys without a code)",
                           "Exit status:"}) {
    EXPECT_NE(std::string::npos, r.out.find(part)) << part;
  }
  // One option does require another (--screen-log-attributes), but the help must not carry a
  // "Needs:" note for it.
  EXPECT_EQ(std::string::npos, r.out.find("Needs:")) << r.out;
  const std::string last = "128+N  signal N ended the run (the terminal is restored, RECORD left untouched)\n";
  // The exit status line has to be the very end of the help. The min keeps the start position from
  // going below zero: with 10 characters of output it is 10 - 10 = 0, and the comparison fails
  // normally instead of substr throwing.
  EXPECT_EQ(last, r.out.substr(r.out.size() - std::min(r.out.size(), last.size())));
}


// What a run writes, as tests/cli/golden/usage_outputs.txt holds it: the call,
// the exit status, then each line of standard output ("1| ") and standard
// error ("2| "); the build folder reads @BUILD@, the version @VERSION@.
std::string shown_run(const std::vector<std::string>& args, const testing_support::ProgramResult& r) {
  // Takes the text by value, since the replacements below change it.
  const auto lines = [](const std::string& prefix, std::string text) {
    // Without these replacements the golden file would fit one build folder and one release only.
    // The version is replaced only as a full "affinity <version>" up to the line feed, so the same
    // digits elsewhere stay as printed.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{AFFINITY_BINARY_DIR, "@BUILD@"},
                                   {std::string("affinity ") + version() + "\n", "affinity @VERSION@\n"}}) {
      // The search goes on behind the inserted text, so a replacement is not scanned again.
      for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    }
    std::string shown;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) shown += prefix + line + "\n";
    // getline gives the same lines for "a" and "a\n", so a missing last line feed is written out
    // as a line of its own. An empty stream gives no lines at all.
    if (!text.empty() && text.back() != '\n') shown += prefix + "(no line feed at the end)\n";
    return shown;
  };
  std::string call = "$ affinity";
  // Quotes make an empty argument visible and keep one with a space in one piece.
  for (const std::string& a : args) call += " " + (a.empty() || a.find(' ') != std::string::npos ? "'" + a + "'" : a);
  return call + "\nexit status " + std::to_string(r.status) + "\n" + lines("1| ", r.out) + lines("2| ", r.err);
}

// Every command's help, and what the parse makes of calls that are wrong or
// odd (options before the command, help after other words, abbreviations,
// values that the checks refuse), byte for byte as recorded.
TEST(Usage, HelpAndUsageErrorsOfEveryCommandAreTheRecordedOnes) {
  // The order here is the order of the golden file, so an added, moved or removed call changes the
  // recorded text as well.
  const std::vector<std::string> kCalls[] = {
      {"--help"},
      {"-h"},
      {"--version"},
      {"report", "--help"},
      {"report", "-h"},
      {"profile", "--help"},
      {"explain", "--help"},
      {"textbase", "--help"},
      {"textbase", "build", "--help"},
      {"textbase", "dump", "--help"},
      {"textbase", "check", "--help"},
      {"textbase", "keys", "--help"},
      {"--help", "report"},
      {"-h", "textbase", "dump"},
      {"textbase", "--help", "build"},
      {"report", "r.json", "--help"},
      {"report", "--help", "--bogus"},
      {"report", "--today", "--help"},
      {"--version", "report"},
      {"--help", "--version"},
      {"--version", "--help"},
      {"report", "--version"},
      {"--", "report"},
      {"--", "--help"},
      {},
      {"textbase"},
      {"bogus"},
      {"reprot"},
      {"r.json", "report"},
      {"textbase", "xyz"},
      {"textbase", "bulid", "a", "b"},
      {"textbase", "--bogus"},
      {"textbase", "--", "build"},
      {"report"},
      {"profile"},
      {"explain"},
      {"textbase", "build"},
      {"textbase", "build", "src"},
      {"textbase", "dump", "dir"},
      {"textbase", "check"},
      {"textbase", "keys", "A", "B"},
      {"textbase", "check", "d", "extra"},
      {"textbase", "check", "d", "dump", "x"},
      {"textbase", "build", "a", "b", "--strict=x"},
      {"--bogus"},
      {"--bogus", "report", "r.json"},
      {"-x"},
      {"--version=1"},
      {"--ver"},
      {"--hel"},
      {"report", "r.json", "--bogus"},
      {"report", "r.json", "-x"},
      {"report", "r.json", "extra"},
      {"report", "r.json", "profile", "p.json"},
      {"report", "r.json", "textbase", "keys"},
      {"profile", "r.json", "--bogus"},
      {"profile", "r.json", "--textbase", "d"},
      {"explain", "r.json", "--bogus"},
      {"explain", "r.json", "--json=x"},
      {"report", "r.json", "--printer-format", "x"},
      {"report", "r.json", "--printer-format=ps"},
      {"report", "r.json", "--printer-line-end", "cr"},
      {"report", "r.json", "--copies", "0"},
      {"report", "r.json", "--copies", "1000000"},
      {"report", "r.json", "--copies", "x"},
      {"report", "r.json", "--today"},
      {"report", "r.json", "--today=1", "--today=2"},
      {"report", "r.json", "--option", "a=b", "c=d"},
      {"report", "r.json", "--tod", "01-01-2000"},
      {"report", "r.json", "--warn-missing=maybe"},
      {"report", "r.json", "--screen-log-attributes"},
      {"report", "r.json", "--out", "-", "--printer", "-"},
      {"--help", "r.json", "report"},
      {"--help", "textbase", "r.json", "keys"},
      {"-h", "textbase", "build", "dump"},
      {"textbase", "build", "--help", "dump"},
      {"textbase", "--strict", "report"},
      {"textbase", "-h", "report", "keys"},
      {"--version", "textbase", "keys", "--bogus"},
      {"report", "--", "profile", "x"},
      {"textbase", "keys", "--", "dump", "x"},
      {"--", "textbase", "keys"},
      {"profile", "--", "--help", "x"},
      {"report", "mine.json", "--print", "report.pdf"},
      {"report", "mine.json", "--prnter=x.pdf"},
      {"report", "--print", "x.pdf", "mine.json"},
      {"profile", "r.json", "--tday", "01-01-2000"},
      {"explain", "r.json", "--jsno"},
      {"textbase", "check", "d", "--strikt"},
      {"report", "r.json", "--bogus", "--print", "x"},
      {"report", "r.json", "--", "--print"},
  };
  std::string shown;
  for (const std::vector<std::string>& args : kCalls) shown += shown_run(args, run_affinity(args)) + "\n";
  const std::string golden = std::string(AFFINITY_SOURCE_DIR) + "/tests/cli/golden/usage_outputs.txt";
  const std::string written = std::string(AFFINITY_BINARY_DIR) + "/usage_outputs.txt";
  // Written before the comparison, so that the new text is there to diff when the check fails.
  testing_support::write_file(written, shown);
  // A plain truth check keeps the failure to the message below; EXPECT_EQ would print from both
  // long texts.
  EXPECT_TRUE(testing_support::read_file(golden) == shown)
      << "the outputs differ from " << golden << "; they are in " << written
      << " (diff them; copy that file over the golden one only for a change that is meant)";
}

}  // namespace

}  // namespace affinity
