#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace affinity {

// Runs the affinity program as a user would, for whole-program tests.
namespace testing_support {

// The day the tests' reports are run on (--today, ReportOptions::today), so
// that the ages their printouts show stay the same.
inline constexpr const char* kToday = "06-15-2026";

struct ProgramResult {
  int status = -1;      // exit status; 128 + signal when killed by one
  std::string out;      // standard output
  std::string err;      // standard error
};

// Runs AFFINITY_EXE with the arguments, standard input from /dev/null, and
// the test's environment with the "NAME=value" settings of `environment`.
ProgramResult run_affinity(const std::vector<std::string>& args, const std::vector<std::string>& environment = {});

// A headless run of the report on `record`, as `affinity report RECORD --keys
// KEYS --today kToday` and then `more`.
ProgramResult run_affinity_report(const std::string& record, const std::string& keys,
                                  const std::vector<std::string>& more = {},
                                  const std::vector<std::string>& environment = {});

// Runs `program` (found on PATH when it holds no slash) with the arguments,
// standard input from /dev/null. Each of `environment` is "NAME=VALUE", set
// for the program, or "NAME", removed.
ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& environment = {});

// The arguments that make setpriv run a program as the user nobody, group
// nogroup, without other groups; only root can.
extern const std::vector<std::string> kAsNobody;
// Empty when this test program can run programs as nobody: it runs as root
// and nobody can enter the temporary folder, where nobody's copies are made.
// Else why it cannot, for a skipped test.
std::string cannot_run_as_nobody();
bool can_run_as_nobody();

// The build and the checkout may lie where nobody cannot go (a clone under
// /root), so a run as nobody is of a copy of the program, with affinity-print
// and the sample text base beside it as an install has them, made once in a
// folder under the temporary folder that anyone may enter.
std::filesystem::path program_for_nobody();
// As run_affinity, through setpriv as nobody, of program_for_nobody().
ProgramResult run_affinity_as_nobody(const std::vector<std::string>& args);
// A copy of the files of `folder` that nobody may read, made once for each
// folder beside program_for_nobody()'s; gives the copy's path.
std::filesystem::path readable_by_nobody(const std::filesystem::path& folder);

// Starts AFFINITY_EXE with the arguments (program_for_nobody() through setpriv
// as nobody when `as_nobody`), standard input from /dev/null, standard output
// `out_fd`, standard error into the file `err_path`. wait_for_exit gives its
// exit status, 128 + signal when killed by one.
pid_t start_affinity(const std::vector<std::string>& args, int out_fd, const std::filesystem::path& err_path,
                     bool as_nobody = false);
int wait_for_exit(pid_t pid);

std::string read_file(const std::filesystem::path& path);
// The lines of a text: its line feeds.
int count_lines(const std::string& text);

// Every entry of the folder by name, with its bytes (a link as "-> target"),
// to tell whether a run changed anything there.
std::map<std::string, std::string> folder_content(const std::filesystem::path& dir);
void write_file(const std::filesystem::path& path, const std::string& content);

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The sample record and the sample text base built with the program.
std::filesystem::path sample_record();
std::filesystem::path sample_textbase();

// The sample record with the members of `changes` set, written as `name` into
// the folder; gives its path.
std::string sample_record_with(const TempDir& dir, const nlohmann::ordered_json& changes,
                               const std::string& name = "record.json");

// The entries of a WORDS.TXT (LF line ends), as a record's own word_dictionary.
nlohmann::ordered_json words_of(const std::filesystem::path& words_txt);

}  // namespace testing_support

}  // namespace affinity
