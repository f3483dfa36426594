#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "serve/service.h"

// The report service over HTTP/1.1 (libmicrohttpd): a few threads, each
// polling its share of the connections (epoll), so that a slow client holds
// a connection and no thread; the limits below bound what any client can
// take.
namespace affinity::serve {

struct ServerLimits {
  std::size_t max_body = 64 * 1024;     // request body bytes; beyond: 413
  std::size_t max_header = 8 * 1024;    // request line and headers; beyond: 431 (the library's own answer)
  unsigned max_connections = 1024;      // open connections; beyond: refused as they come
  unsigned max_connections_per_ip = 0;  // 0: no limit (behind a proxy every client is the proxy)
  unsigned max_in_flight = 64;          // requests being answered at once; beyond: 503 at once
  unsigned idle_timeout = 15;           // seconds a connection may send nothing
  unsigned read_timeout = 10;           // seconds to send one whole request; beyond: the connection is closed
  unsigned requests_per_connection = 1000;  // then the answer closes the connection
};

struct ServerSetup {
  sockaddr_storage address{};  // where to listen, unless listen_fd is given
  int listen_fd = -1;          // a listening socket handed over (socket activation)
  unsigned threads = 1;
  ServerLimits limits;
  ServiceSetup service;
};

class HttpServer {
 public:
  // Starts listening and answering. Throws affinity::RunError when it cannot.
  explicit HttpServer(ServerSetup setup);
  // Stops at once (connections are closed); drain() first to finish them.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // The address listened on: "127.0.0.1:8080", "[::1]:8080".
  std::string address() const;
  // Stops accepting, answers 503 to new requests (the health check too),
  // waits up to `bound` for the requests being answered, then stops. Gives
  // the number of requests still open then (0: none was cut).
  int drain(std::chrono::milliseconds bound);
  // Answers the requests to come on this text base; those running keep theirs.
  void replace_service(ServiceSetup service);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace affinity::serve
