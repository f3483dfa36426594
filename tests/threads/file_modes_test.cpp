// Reports on many threads write new files (the record handed back, a PDF, a
// web page) while another thread of the same process creates files of its
// own: every file of either, made new, has the mode that the process's umask
// gives it, 0666 less the umask. A report that changed the umask for a moment
// to learn it would give a file created in that moment mode 0666.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "affinity/affinity.h"
#include "printing/printing.h"
#include "support/on_threads.h"
#include "support/print_request.h"
#include "support/program.h"

// The system's umask for this test program, the module's calls among them.
// A call that changes the mask holds it so for a moment before it returns,
// as a thread taken off its processor between two calls would: a file that
// another thread makes meanwhile shows the change, where it would otherwise
// show only once in very many runs.
extern "C" mode_t umask(mode_t mask) noexcept {
  const auto before = static_cast<mode_t>(::syscall(SYS_umask, mask));
  if (before != mask) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return before;
}

namespace affinity {
namespace {

using testing_support::TempDir;

using testing_support::kToday;
constexpr int kThreads = 8;
constexpr int kReportsEach = 12;
constexpr mode_t kMask = 027;
constexpr mode_t kNewFileMode = 0666 & ~kMask;

// The process's umask for the test's length; the one before afterwards.
class UmaskFor {
 public:
  explicit UmaskFor(mode_t mask) : before_(::umask(mask)) {}
  ~UmaskFor() { ::umask(before_); }
  UmaskFor(const UmaskFor&) = delete;
  UmaskFor& operator=(const UmaskFor&) = delete;

 private:
  mode_t before_;
};

mode_t mode_of(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

// Report `n`, printed to a new PDF file or web page, its record handed back
// to a new file; gives the two files.
std::vector<std::filesystem::path> report_into_new_files(const std::filesystem::path& dir, int n,
                                                         const std::shared_ptr<const TextBaseFolder>& folder) {
  const bool pdf = n % 2 == 0;
  RecordDocument document = RecordDocument::read_file(testing_support::sample_record());
  document.record().output_device = "P";
  const std::string name = "report-" + std::to_string(n);
  const std::filesystem::path printed = dir / (name + (pdf ? ".pdf" : ".html"));
  const std::filesystem::path record = dir / (name + ".json");

  const std::unique_ptr<printing::PrintJob> job = printing::open_print_job(
      testing_support::file_print_request(printed, pdf ? printing::PrintFormat::kPdf : printing::PrintFormat::kHtml));

  KeyScriptConsole keys("");
  ReportOptions options;
  options.textbase_dir = testing_support::sample_textbase();
  options.textbase = folder;
  options.today = kToday;
  options.console = &keys;
  options.printer = &job->printer();
  run_report(document, options);
  job->finish();
  document.write_file(record);
  return {printed, record};
}

TEST(ManyReports, FilesMadeWhileReportsWriteTheirsTakeTheirModeFromTheUmask) {
  const UmaskFor mask(kMask);
  TempDir dir;
  const std::shared_ptr<const TextBaseFolder> folder = TextBaseFolder::load(testing_support::sample_textbase());

  std::atomic<bool> reports_done = false;
  std::vector<std::string> other_modes;  // the creating thread's files of another mode
  int created = 0;
  std::thread creator([&] {
    // A folder of its own, so that its files are not held up by the
    // reports' in theirs.
    const std::filesystem::path made = dir / "made";
    std::filesystem::create_directory(made);
    const std::filesystem::path path = made / "file";
    while (!reports_done.load()) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) {
        other_modes.push_back("cannot create " + path.string());
        break;
      }
      struct stat status {};
      ::fstat(fd, &status);
      ::close(fd);
      ::unlink(path.c_str());
      ++created;
      if ((status.st_mode & 07777) != kNewFileMode && other_modes.size() < 10) {
        char text[8];
        std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        other_modes.push_back(std::string("a file made with mode ") + text);
      }
    }
  });

  std::vector<std::vector<std::filesystem::path>> written(kThreads);
  const std::vector<std::string> failures = testing_support::on_threads(kThreads, [&](int t) {
    for (int i = 0; i < kReportsEach; ++i) {
      for (const auto& path : report_into_new_files(dir.path(), t + i * kThreads, i % 2 == 0 ? folder : nullptr))
        written[static_cast<std::size_t>(t)].push_back(path);
    }
  });
  reports_done = true;
  creator.join();

  for (int t = 0; t < kThreads; ++t) EXPECT_EQ("", failures[static_cast<std::size_t>(t)]) << "thread " << t;
  EXPECT_EQ(std::vector<std::string>(), other_modes) << "of " << created << " files made beside the reports";
  int outputs = 0;
  for (const auto& paths : written) {
    for (const auto& path : paths) {
      EXPECT_EQ(kNewFileMode, mode_of(path)) << path;
      ++outputs;
    }
  }
  EXPECT_EQ(2 * kThreads * kReportsEach, outputs);
}

}  // namespace
}  // namespace affinity
