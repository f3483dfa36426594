#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program.h"

namespace affinity {

// The report service as a site calls it: the real server and curl.
namespace testing_support {

// The server, started with `affinity serve --listen 127.0.0.1:0` (the sample
// text base unless `more` names one) and the arguments given; killed at the
// end if the test did not stop it.
class Server {
 public:
  explicit Server(const std::vector<std::string>& more = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path) const;
  std::filesystem::path log_path() const { return dir_ / "server.log"; }
  std::string log() const { return read_file(log_path()); }
  void signal(int number) const;
  // The exit status once it has ended.
  int wait();

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

struct Http {
  int status = 0;
  std::string content_type;
  std::string headers;
  std::string body;
};

// One request with curl: `args` are curl's own (-X, -H, --data-binary ...).
Http curl(const Server& server, const std::string& path, const std::vector<std::string>& args = {});

// A record posted as JSON.
Http post(const Server& server, const std::string& path, const std::string& record_path,
          const std::vector<std::string>& more = {});

}  // namespace testing_support

}  // namespace affinity
