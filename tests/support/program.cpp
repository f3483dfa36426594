// Running the program for the whole-program tests.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

#include "support/program.h"

namespace affinity {

namespace testing_support {

// A file that cannot be opened reads as empty, so a caller cannot tell it from an empty one.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Text after the last line feed is not counted: "a\nb" gives 1.
int count_lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

std::map<std::string, std::string> folder_content(const std::filesystem::path& dir) {
  std::map<std::string, std::string> content;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // symlink_status looks at the link itself; status would follow it, and a link would be
    // recorded as the bytes of its target.
    content[name] = std::filesystem::is_symlink(entry.symlink_status())
                        ? "-> " + std::filesystem::read_symlink(entry.path()).string()
                        : read_file(entry.path());
  }
  return content;
}

void write_file(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

TempDir::TempDir() {
  // mkdtemp writes the name it chose over the X's, so it needs a buffer of our own, which
  // afterwards holds the real path.
  std::string pattern = (std::filesystem::temp_directory_path() / "affinity-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ProgramResult run_affinity(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
  return run_program(AFFINITY_EXE, args, environment);
}

ProgramResult run_affinity_report(const std::string& record, const std::string& keys,
                                  const std::vector<std::string>& more, const std::vector<std::string>& environment) {
  std::vector<std::string> args = {"report", record, "--keys", keys, "--today", kToday};
  args.insert(args.end(), more.begin(), more.end());
  return run_affinity(args, environment);
}

ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& environment) {
  // The output goes into files instead of pipes, so a program that writes much to both streams
  // cannot block on a full pipe. The folder must live until both files have been read.
  TempDir dir;
  const auto out_path = dir / "stdout";
  const auto err_path = dir / "stderr";
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // This runs in the child, so the test process keeps its own environment. The first "="
    // divides: "A=b=c" sets A to "b=c", "A=" sets it to nothing, and "A" removes it.
    for (const std::string& setting : environment) {
      const std::size_t equals = setting.find('=');
      if (equals == std::string::npos) {
        unsetenv(setting.c_str());
      } else {
        setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
      }
    }
    std::vector<char*> argv;
    std::string exe = program;
    argv.push_back(exe.data());
    // execvp wants pointers to writable characters, so the arguments are copied; the copies must
    // not change once argv points into them.
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(exe.c_str(), argv.data());
    // Reached only when the program could not be started. _exit skips the exit handlers and static
    // destructors that the child shares with the test program, such as the one that removes
    // nobody's folder.
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  ProgramResult result;
  // A program killed by signal 9 gives 137.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

const std::vector<std::string> kAsNobody = {"--reuid=nobody", "--regid=nogroup", "--clear-groups"};

std::string cannot_run_as_nobody() {
  if (::geteuid() != 0) return "needs root to run programs as nobody";
  const std::filesystem::path temporary = std::filesystem::temp_directory_path();
  std::vector<std::string> args = kAsNobody;
  // The question is put as nobody, since root's own access would say nothing about nobody's. A
  // missing setpriv also gives a status other than 0 and so the same answer.
  args.insert(args.end(), {"test", "-x", temporary.string()});
  if (run_program("setpriv", args).status != 0) return "nobody cannot enter the temporary folder " + temporary.string();
  return "";
}

bool can_run_as_nobody() { return cannot_run_as_nobody().empty(); }

namespace {

// The folder of nobody's copies, removed when the test program ends.
const TempDir& nobodys_folder() {
  static const TempDir folder;
  // mkdtemp makes a folder that only its owner may enter; this static opens it once, right after
  // the folder is made.
  static const bool open_to_anyone = [] {
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
    return true;
  }();
  static_cast<void>(open_to_anyone);
  return folder;
}

// Copies the files of `from` (not what lies below) into the new folder `to`,
// which anyone may enter; each copy keeps whether it runs, and anyone may read it.
void copy_for_anyone(const std::filesystem::path& from, const std::filesystem::path& to,
                     const std::vector<std::string>& only = {}) {
  namespace fs = std::filesystem;
  // Only `to` itself is opened below; folders made on the way to it keep the mode the umask leaves
  // them, and the caller has to open those.
  fs::create_directories(to);
  fs::permissions(to, fs::perms(0755));
  for (const auto& entry : fs::directory_iterator(from)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file()) continue;
    // An empty `only` takes every regular file; a name in it that the folder lacks is simply not
    // copied.
    if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
    // copy_file throws when the target exists, so `to` must not hold these files yet.
    fs::copy_file(entry.path(), to / name);
    // The owner's execute bit alone decides: a file of mode 0700 becomes 0755, one of 0600 becomes
    // 0644.
    const bool runs = (entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
    fs::permissions(to / name, fs::perms(runs ? 0755 : 0644));
  }
}

}  // namespace

std::filesystem::path program_for_nobody() {
  static const std::filesystem::path program = [] {
    const std::filesystem::path exe = AFFINITY_EXE;
    const std::filesystem::path prefix = nobodys_folder() / "install";
    copy_for_anyone(exe.parent_path(), prefix / "bin", {exe.filename().string(), "affinity-print", "affinity-book"});
    copy_for_anyone(sample_textbase(), prefix / "share/affinity/textbase");
    // These three were made on the way to bin and textbase. Under a umask of 077 nobody could not
    // pass through them to reach the program or its text base.
    std::filesystem::permissions(prefix, std::filesystem::perms(0755));
    std::filesystem::permissions(prefix / "share", std::filesystem::perms(0755));
    std::filesystem::permissions(prefix / "share/affinity", std::filesystem::perms(0755));
    return prefix / "bin" / exe.filename();
  }();
  return program;
}

ProgramResult run_affinity_as_nobody(const std::vector<std::string>& args) {
  std::vector<std::string> all = kAsNobody;
  all.push_back(program_for_nobody().string());
  all.insert(all.end(), args.begin(), args.end());
  return run_program("setpriv", all);
}

std::filesystem::path readable_by_nobody(const std::filesystem::path& folder) {
  static std::map<std::filesystem::path, std::filesystem::path> copies;
  // The number is taken before the entry is added, so the first copy is "copy-0". For a folder
  // already in the map the new name is dropped and the earlier copy is given, without later
  // changes to the folder.
  auto [at, added] = copies.try_emplace(folder, nobodys_folder() / ("copy-" + std::to_string(copies.size())));
  if (added) copy_for_anyone(folder, at->second);
  return at->second;
}

pid_t start_affinity(const std::vector<std::string>& args, int out_fd, const std::filesystem::path& err_path,
                     bool as_nobody) {
  std::vector<std::string> argv_text;
  if (as_nobody) {
    argv_text.push_back("setpriv");
    argv_text.insert(argv_text.end(), kAsNobody.begin(), kAsNobody.end());
  }
  // Done before the fork, so that the copy program_for_nobody may have to make is made and
  // remembered in the test process, not in the child.
  argv_text.push_back(as_nobody ? program_for_nobody().string() : AFFINITY_EXE);
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    // Opened before setpriv changes the user, so a run as nobody can write to a file that nobody
    // could not open.
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(in, 0);
    // The caller's own out_fd stays open. When it is the write end of a pipe, the caller must
    // close it before the read end can come to an end.
    dup2(out_fd, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // Returns while the program still runs; the caller collects it with one call of wait_for_exit.
  return pid;
}

int wait_for_exit(pid_t pid) {
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

std::filesystem::path sample_record() { return std::filesystem::path(AFFINITY_SOURCE_DIR) / "samples/record.json"; }
std::filesystem::path sample_textbase() { return std::filesystem::path(AFFINITY_BINARY_DIR) / "textbase"; }

std::string sample_record_with(const TempDir& dir, const nlohmann::ordered_json& changes, const std::string& name) {
  auto record = nlohmann::ordered_json::parse(read_file(sample_record()));
  // A member the record has is replaced whole and keeps its place, nested objects included; a new
  // one is added at the end.
  for (const auto& [key, value] : changes.items()) record[key] = value;
  const auto path = dir / name;
  write_file(path, record.dump(2) + "\n");
  return path.string();
}

nlohmann::ordered_json words_of(const std::filesystem::path& words_txt) {
  auto words = nlohmann::ordered_json::array();
  const std::string file = read_file(words_txt);
  for (std::size_t start = 0; start < file.size();) {
    const std::size_t end = file.find('\n', start);
    // The line feed is left out of the entry, and a blank line becomes an empty one:
    // "ONE\n\nTWO\n" gives "ONE", "" and "TWO".
    words.push_back(file.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

}  // namespace testing_support

}  // namespace affinity
