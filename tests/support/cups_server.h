#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program.h"

namespace affinity {

// A CUPS server of the test's own: cupsd started on a unix socket in a fresh
// folder, its queues printing to a capture backend that keeps every job as
// a file. The system's CUPS server is never used: the test process's
// CUPS_SERVER names this one while the object lives, and its HOME is a
// folder of the server's, so that no lpoptions of the user's is read.
namespace testing_support {

struct CupsQueueSetup {
  std::string name;
  bool accepting = true;
  bool stopped = false;
  bool is_default = false;
  std::string ppd = {};  // the queue's PPD; empty: a raw queue
};

// A PPD that declares two-sided printing and two media sizes (US Letter, the
// default, and A4), and passes PDF straight to the backend.
extern const char* const kDuplexPpd;

// One job as the capture backend received it.
struct CapturedJob {
  std::string document;
  std::string content_type;
  std::string title;
  std::string copies;   // as the backend was given them
  std::string options;  // the job's options as the backend was given them: "media=a4 sides=one-sided ..."

  // The options' words: "media=a4", "sides=one-sided", ...
  std::vector<std::string> option_words() const;
};

class CupsServer {
 public:
  // `needs_authentication`: IPP operations (such as "Create-Job") that only a
  // user the server does not know may do, so that they ask for a password.
  explicit CupsServer(const std::vector<CupsQueueSetup>& queues, const std::string& needs_authentication = "");
  ~CupsServer();
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  // The server's socket, as CUPS_SERVER gives it.
  std::string socket() const { return (folder_.path() / "cups.sock").string(); }
  // "CUPS_SERVER=<socket>", for run_program.
  std::string environment() const { return "CUPS_SERVER=" + socket(); }
  // The HOME the test process has while the server lives.
  std::filesystem::path home() const { return folder_.path() / "home"; }
  // Writes HOME/.cups/lpoptions (destinations, their instances and options, as lpoptions -p writes them).
  void write_lpoptions(const std::string& text) const;

  // Stops the server as SIGSTOP does: it still takes connections and
  // answers nothing; resume() lets it go on.
  void pause() const;
  void resume() const;

  // Job `number` once the backend has written it all; throws when it never
  // comes (a bounded number of looks).
  CapturedJob wait_for_job(int number) const;
  // The numbers of the jobs the backend has written so far.
  std::vector<int> captured_jobs() const;
  // lpstat's answer with the arguments, run against this server.
  std::string lpstat(const std::vector<std::string>& args) const;

 private:
  TempDir folder_;
  pid_t pid_ = -1;
  std::string saved_home_;
  bool had_home_ = false;
};

}  // namespace testing_support

}  // namespace affinity
