/*
 * Runs the real server as a child process and sends it requests with the curl program. The
 * constructor returns once the log names the port the system chose for port 0; url() puts that
 * port in the address curl() asks for, and post() goes through curl().
 */
#include "support/serve_client.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace affinity {

namespace testing_support {

Server::Server(const std::vector<std::string>& more) {
  std::vector<std::string> args{"serve", "--listen", "127.0.0.1:0"};
  if (std::find(more.begin(), more.end(), "--textbase") == more.end()) {
    args.push_back("--textbase");
    args.push_back(sample_textbase().string());
  }
  args.insert(args.end(), more.begin(), more.end());
  const int out = ::open("/dev/null", O_WRONLY);
  pid_ = start_affinity(args, out, log_path());
  ::close(out);
  // The ready line names the port (a bounded number of looks).
  for (int look = 0; look < 1000 && port_ == 0; ++look) {
    const std::string log = read_file(log_path());
    const std::string ready = "listening on 127.0.0.1:";
    if (const std::size_t at = log.find(ready); at != std::string::npos && log.find('\n', at) != std::string::npos) {
      port_ = std::stoi(log.substr(at + ready.size()));
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (port_ == 0) ADD_FAILURE() << "the server did not say it listens:\n" << read_file(log_path());
}

Server::~Server() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    // The child has ended before dir_, which holds its log, is destroyed.
    wait_for_exit(pid_);
  }
}

std::string Server::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void Server::signal(int number) const { ::kill(pid_, number); }

int Server::wait() {
  const int status = wait_for_exit(pid_);
  // Tells the destructor that no child is left to kill.
  pid_ = -1;
  return status;
}

Http curl(const Server& server, const std::string& path, const std::vector<std::string>& args) {
  TempDir dir;
  // Body and headers go to files, so standard output holds only the -w text.
  std::vector<std::string> all{"-s", "-S", "--max-time", "30", "-o", (dir / "body").string(), "-D",
                               (dir / "headers").string(), "-w", "%{http_code} %{content_type}"};
  all.insert(all.end(), args.begin(), args.end());
  all.push_back(server.url(path));
  const ProgramResult result = run_program("curl", all);
  EXPECT_EQ(0, result.status) << result.err;
  Http out;
  // "200 text/html; charset=utf-8" splits at its first blank, so the type keeps its own.
  const std::size_t blank = result.out.find(' ');
  out.status = std::stoi(result.out.substr(0, blank));
  out.content_type = blank == std::string::npos ? "" : result.out.substr(blank + 1);
  out.headers = read_file(dir / "headers");
  out.body = read_file(dir / "body");
  return out;
}

Http post(const Server& server, const std::string& path, const std::string& record_path,
          const std::vector<std::string>& more) {
  // --data-binary makes the request a POST and keeps the file's line ends, which -d would strip.
  std::vector<std::string> args{"-H", "Content-Type: application/json", "--data-binary", "@" + record_path};
  args.insert(args.end(), more.begin(), more.end());
  return curl(server, path, args);
}

}  // namespace testing_support

}  // namespace affinity
