/*
 * Runs a private cupsd out of a temporary folder, so that printing can be tested without a real
 * printer or the system's queues. The constructor writes the configuration, the queues and a
 * backend script, points CUPS_SERVER and HOME at the folder, then forks the server and waits until
 * it answers. Jobs sent to a queue reach the script, which leaves them as files in out/, where
 * wait_for_job and captured_jobs find them. Those two variables belong to the whole process, so
 * two servers alive at once would overwrite each other's settings.
 */
#include "support/cups_server.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace affinity {

namespace testing_support {
namespace {

// Bounds the startup wait and wait_for_job alike: 500 pauses of 10 ms make 5 seconds, plus the
// time the looks themselves take.
constexpr int kLooks = 500;  // at 10 ms a look
constexpr std::chrono::milliseconds kLookPause{10};

// Writes every job to out/job-N.bin (complete once it is there), with its
// type, title, copies and options beside it. The sixth argument is the job's
// file; without one the job comes on standard input.
const char kBackend[] = R"sh(#!/bin/sh
[ $# -eq 0 ] && { echo 'direct capture "Unknown" "Capture"'; exit 0; }
out="$(dirname "$0")/../../out"
if [ $# -ge 6 ]; then cat "$6" > "$out/.job-$1"; else cat > "$out/.job-$1"; fi
printf '%s' "$CONTENT_TYPE" > "$out/job-$1.type"
printf '%s' "$3" > "$out/job-$1.title"
printf '%s' "$4" > "$out/job-$1.copies"
printf '%s' "$5" > "$out/job-$1.options"
mv "$out/.job-$1" "$out/job-$1.bin"
)sh";

}  // namespace

// The cupsFilter2 line takes PDF in and gives PDF out at cost 0, with "-" for no filter program,
// so a PDF job needs no conversion on its way to the backend. Duplex defaults to None: two-sided
// printing has to be asked for.
const char* const kDuplexPpd = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "DUPLEX.PPD"
*Manufacturer: "Test"
*Product: "(Capture Duplex)"
*ModelName: "Capture Duplex"
*ShortNickName: "Capture Duplex"
*NickName: "Capture Duplex"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: Letter
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: Letter
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: Letter
*ImageableArea Letter/US Letter: "18 36 594 756"
*ImageableArea A4/A4: "18 36 577 806"
*DefaultPaperDimension: Letter
*PaperDimension Letter/US Letter: "612 792"
*PaperDimension A4/A4: "595 842"
*OpenUI *Duplex/2-Sided Printing: PickOne
*OrderDependency: 10 AnySetup *Duplex
*DefaultDuplex: None
*Duplex None/Off: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble/Long Edge: "<</Duplex true/Tumble false>>setpagedevice"
*Duplex DuplexTumble/Short Edge: "<</Duplex true/Tumble true>>setpagedevice"
*CloseUI: *Duplex
*DefaultFont: Courier
*Font Courier: Standard "(1.05)" Standard ROM
)ppd";

// The order matters: folders, configuration, queues and backend must be in place before cupsd
// starts and reads them, and the environment is set before the fork so that the child inherits it.
CupsServer::CupsServer(const std::vector<CupsQueueSetup>& queues, const std::string& needs_authentication) {
  const std::filesystem::path& root = folder_.path();
  // A socket path longer than 107 bytes is ignored, and cupsd would listen nowhere.
  if (socket().size() > 107) throw std::runtime_error("CUPS socket path too long: " + socket());
  ::chmod(root.c_str(), 0755);
  for (const char* sub :
       {"etc/ppd", "spool/tmp", "cache", "run", "log", "out", "bin/backend", "bin/filter", "home/.cups"})
    std::filesystem::create_directories(root / sub);
  // Without cups-exec (bin/daemon) jobs stick with "Unable to fork".
  std::filesystem::create_symlink("/usr/lib/cups/daemon", root / "bin/daemon");
  std::filesystem::create_symlink("/usr/lib/cups/notifier", root / "bin/notifier");

  const std::string r = root.string();
  // Everything cupsd writes is directed below the root; only DataDir points at the installed CUPS
  // files.
  write_file(root / "etc/cups-files.conf",
             "ServerRoot " + r + "/etc\nRequestRoot " + r + "/spool\nTempDir " + r + "/spool/tmp\nCacheDir " + r +
                 "/cache\nStateDir " + r + "/run\nServerBin " + r + "/bin\nDataDir /usr/share/cups\nAccessLog " + r +
                 "/log/access_log\nErrorLog " + r + "/log/error_log\nPageLog " + r +
                 "/log/page_log\nSystemGroup root\n");
  std::string policy;
  // The named operation demands Basic authentication as one particular user, while Limit All
  // leaves the other operations open. With an empty name no policy is written at all.
  if (!needs_authentication.empty()) {
    policy = "<Policy default>\n  <Limit " + needs_authentication +
             ">\n    AuthType Basic\n    Require user nobody-known\n    Order deny,allow\n  </Limit>\n"
             "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\nDefaultPolicy default\n";
  }
  write_file(root / "etc/cupsd.conf", "Listen " + socket() +
                                          "\nBrowsing No\nWebInterface No\nDefaultAuthType None\nLogLevel warn\n"
                                          "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n" +
                                          policy);
  std::string printers;
  for (const CupsQueueSetup& queue : queues) {
    const std::string tag = queue.is_default ? "DefaultPrinter" : "Printer";
    // The scheme of the device URI picks the backend by its file name: "capture:/q" runs
    // bin/backend/capture.
    printers += "<" + tag + " " + queue.name + ">\nDeviceURI capture:/" + queue.name + "\nState " +
                (queue.stopped ? "Stopped" : "Idle") + "\nAccepting " + (queue.accepting ? "Yes" : "No") +
                "\n</" + tag + ">\n";
    if (!queue.ppd.empty()) write_file(root / "etc/ppd" / (queue.name + ".ppd"), queue.ppd);
  }
  write_file(root / "etc/printers.conf", printers);
  write_file(root / "bin/backend/capture", kBackend);
  // 0700: run as the server's own user (0755 would run it as lp; 0777 is refused).
  ::chmod((root / "bin/backend/capture").c_str(), 0700);

  ::setenv("CUPS_SERVER", socket().c_str(), 1);
  // A HOME that was unset is told apart from one set to an empty string, so the destructor can put
  // back either state.
  if (const char* home = std::getenv("HOME")) {
    had_home_ = true;
    saved_home_ = home;
  }
  ::setenv("HOME", home().c_str(), 1);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const std::string conf = r + "/etc/cupsd.conf";
    const std::string files = r + "/etc/cups-files.conf";
    ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // A child that could not start cupsd ends with 127, which is not looked at here; it shows only
  // as the looks running out.
  for (int look = 0; look < kLooks; ++look) {
    if (run_program("lpstat", {"-r"}, {environment()}).out.starts_with("scheduler is running")) return;
    std::this_thread::sleep_for(kLookPause);
  }
  throw std::runtime_error("the private cupsd never answered; its log: " + read_file(root / "log/error_log"));
}

// The server is reaped before the members are destroyed, so it no longer runs when folder_ goes.
CupsServer::~CupsServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::kill(pid_, SIGCONT);  // a paused server ends too
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  ::unsetenv("CUPS_SERVER");
  if (had_home_) {
    ::setenv("HOME", saved_home_.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

// Splits at white space alone: "sides=one-sided fit" gives two words, and empty options give none.
// Quotes are not understood, so a quoted value with a space in it comes apart.
std::vector<std::string> CapturedJob::option_words() const {
  std::istringstream in(options);
  std::vector<std::string> result;
  for (std::string word; in >> word;) result.push_back(word);
  return result;
}

void CupsServer::write_lpoptions(const std::string& text) const { write_file(home() / ".cups/lpoptions", text); }

// The stopped process keeps its listening socket, so a client may still connect but gets no answer
// until resume().
void CupsServer::pause() const { ::kill(pid_, SIGSTOP); }

void CupsServer::resume() const { ::kill(pid_, SIGCONT); }

// The number is the job id cupsd hands the backend as its first argument. The script renames the
// .bin into place last, so once it exists the four files beside it are complete too.
CapturedJob CupsServer::wait_for_job(int number) const {
  const std::filesystem::path out = folder_.path() / "out";
  const std::string stem = "job-" + std::to_string(number);
  for (int look = 0; look < kLooks; ++look) {
    if (std::filesystem::exists(out / (stem + ".bin"))) {
      return CapturedJob{read_file(out / (stem + ".bin")), read_file(out / (stem + ".type")),
                         read_file(out / (stem + ".title")), read_file(out / (stem + ".copies")),
                         read_file(out / (stem + ".options"))};
    }
    std::this_thread::sleep_for(kLookPause);
  }
  throw std::runtime_error("job " + std::to_string(number) + " never arrived; the server's log: " +
                           read_file(folder_.path() / "log/error_log"));
}

// Jobs come in directory order, which is unspecified; sort them before comparing with a list. A
// job still being written is named ".job-N" and fails the prefix test. For "job-12.bin", stoi
// reads "12.bin" and stops at the dot, giving 12.
std::vector<int> CupsServer::captured_jobs() const {
  std::vector<int> jobs;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path() / "out")) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("job-") && name.ends_with(".bin")) jobs.push_back(std::stoi(name.substr(4)));
  }
  return jobs;
}

// Returns standard output alone: a failed lpstat shows neither its status nor its error text.
std::string CupsServer::lpstat(const std::vector<std::string>& args) const {
  return run_program("lpstat", args, {environment()}).out;
}

}  // namespace testing_support

}  // namespace affinity
