/*
 * Answers HTTP requests with libmicrohttpd, whose threads call back into one State shared with a
 * watchdog thread and the owner of the HttpServer. Each request gets an Exchange when its request
 * line arrives; on_request fills it over several calls, respond queues the answer, and
 * on_completed counts it, logs it and frees it. Each connection has a Connection record, which the
 * watchdog uses to shut down those that are slow to send. Metrics are atomics that are written as
 * requests end or are refused and read by the metrics route. Stopping goes through drain, which
 * turns new requests away and waits for those in flight, or straight through the destructor.
 */
#include "serve/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "affinity/errors.h"

namespace affinity::serve {
namespace {

using Clock = std::chrono::steady_clock;

// Upper bounds of the latency histogram, in seconds.
constexpr std::array<double, 14> kBuckets{0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01,
                                          0.025,  0.05,    0.1,    0.25,  0.5,    1,     2.5};
// A status is stored at index status - 100, so 404 is counted at 304; on_completed checks the
// range before it indexes.
constexpr int kFirstStatus = 100;
constexpr int kStatuses = 500;  // 100 to 599
// The position here is also the index into Metrics::reports, so both follow one order.
constexpr std::array<std::string_view, 3> kReportFormats{"html", "pdf", "raw"};
// kRejections is the number of causes, not a cause; it sizes the counters and the names, and
// kRejectionNames must keep the order of the enum.
enum Rejection { kConcurrency, kBodySize, kDraining, kReadTimeout, kRejections };
constexpr std::array<std::string_view, kRejections> kRejectionNames{"concurrency", "body_size", "draining",
                                                                    "read_timeout"};

// What /metrics tells, counted as the requests end.
struct Metrics {
  std::array<std::array<std::atomic<std::uint64_t>, kStatuses>, kRouteCount> requests{};
  // Each slot counts its own range only; metrics_text adds them up into the cumulative buckets it
  // prints.
  std::array<std::atomic<std::uint64_t>, kBuckets.size() + 1> latency{};  // the last: above every bound
  std::atomic<std::uint64_t> latency_sum_us{0};
  std::array<std::atomic<std::uint64_t>, kReportFormats.size()> reports{};
  std::array<std::atomic<std::uint64_t>, kRejections> rejected{};
  std::atomic<std::uint64_t> cut{0};  // requests whose connection ended before the answer was sent
};

// One connection, while it is open.
struct Connection {
  // Borrowed from the library: the watchdog may shut it down, but nothing here closes it. While it
  // is -1 the watchdog passes the connection over.
  int fd = -1;
  unsigned requests = 0;
  // While a request is being read: since when (the connection's opening or
  // the end of its last answer).
  std::atomic<bool> reading{true};
  // The clock's bare tick count, so that it fits an atomic number; watch turns it back into a time
  // point.
  std::atomic<Clock::rep> reading_since{Clock::now().time_since_epoch().count()};
  // Set by the watchdog when it shuts the socket down, so that later rounds neither count nor shut
  // down the same connection again.
  std::atomic<bool> timed_out{false};
};

// One request, from its request line to the end of its answer.
struct Exchange {
  // Taken when on_request_line makes the exchange, so the latency includes the time spent reading
  // headers and body.
  Clock::time_point start = Clock::now();
  std::uint64_t id = 0;
  std::string uri;  // as sent, with the query
  Route route = Route::kUnknown;
  // Tells the first on_request call, which brings only the headers, from the later ones with the
  // body.
  bool started = false;
  bool counted = false;  // in the requests in flight
  // An answer has been queued, which does not mean that it has been sent; on_completed learns that
  // from the termination code.
  bool answered = false;
  bool too_large = false;
  std::string method;
  std::string body;
  int status = 0;
  std::size_t bytes = 0;
  std::string format;
  std::optional<Answer> pending;  // the answer decided before the body was read
};

// Without a '?' find gives npos and substr keeps the whole text; "/a?b=1" gives "/a".
std::string path_of(std::string_view uri) { return std::string(uri.substr(0, uri.find('?'))); }

// A text for the access line: printable ASCII as it is but '"' and '\\',
// the rest %XX.
std::string log_text(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // Through unsigned char, since a plain char may be negative for bytes above 127 and would then
    // spoil both the range test and the shift.
    const auto byte = static_cast<unsigned char>(c);
    // The space and '%' are escaped too: a field then holds no blank that could split the line,
    // and a '%' in the output always starts an escape. "a b%" becomes "a%20b%25".
    if (byte > 32 && byte < 127 && c != '"' && c != '\\' && c != '%') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

// The caller supplies the newline. A failed write is ignored, so a closed standard error does not
// stop the service.
void write_line(const std::string& line) {
  // One write: lines of different threads do not mix.
  const ssize_t unused = ::write(STDERR_FILENO, line.data(), line.size());
  (void)unused;
}

}  // namespace

// Lives on the heap behind HttpServer, so the pointers to it held by the library and the watchdog
// stay valid until both have stopped.
struct HttpServer::State {
  ServerSetup setup;
  MHD_Daemon* daemon = nullptr;
  std::atomic<std::uint64_t> next_id{1};
  std::atomic<int> in_flight{0};
  std::atomic<bool> draining{false};
  Metrics metrics;
  std::mutex service_mutex;  // guards service
  std::shared_ptr<const ServiceSetup> service;
  std::mutex mutex;  // guards connections, stopping; with `changed`
  std::condition_variable changed;
  std::set<Connection*> connections;
  bool stopping = false;
  std::thread watchdog;

  // Hands out a share of the setup under the lock; a request that holds it keeps its setup alive
  // even if replace_service swaps in another meanwhile.
  std::shared_ptr<const ServiceSetup> current_service() {
    const std::lock_guard lock(service_mutex);
    return service;
  }

  // The one way out for every answer: builds the response, notes in the exchange what on_completed
  // will count and log, and queues it. The body is copied by the library, so a temporary Answer
  // may be passed.
  MHD_Result respond(MHD_Connection* connection, Exchange& exchange, const Answer& answer,
                     const std::vector<std::pair<std::string, std::string>>& more = {}) {
    MHD_Response* response =
        MHD_create_response_from_buffer(answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
    // The exchange stays unanswered here, so on_completed logs "-" as its status and counts it as
    // cut.
    if (response == nullptr) return MHD_NO;
    MHD_add_response_header(response, "Content-Type", answer.content_type.c_str());
    char id[24];
    // Sixteen hex digits, the same form as in the access line, so that an answer can be matched to
    // its log entry: id 26 reads 000000000000001a.
    std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(exchange.id));
    MHD_add_response_header(response, "X-Request-Id", id);
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(response, "Cache-Control", "no-store");
    for (const auto& [name, value] : answer.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
    for (const auto& [name, value] : more) MHD_add_response_header(response, name.c_str(), value.c_str());
    const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    auto* open = info != nullptr ? static_cast<Connection*>(info->socket_context) : nullptr;
    if (open != nullptr) {
      // The request is no longer being read, so the watchdog leaves the connection alone while the
      // answer goes out, however long that takes.
      open->reading = false;
      // Counted before the limit is checked below: with a limit of 100, the 100th answer is the
      // one that carries "Connection: close".
      ++open->requests;
    }
    // A body left unread (413, 503) ends the connection, as does the last
    // request it may carry and a stopping service.
    if (draining || (open != nullptr && open->requests >= setup.limits.requests_per_connection) ||
        answer.status == 413 || answer.status == 503) {
      MHD_add_response_header(response, "Connection", "close");
    }
    exchange.answered = true;
    exchange.status = answer.status;
    exchange.bytes = answer.body.size();
    exchange.format = answer.format;
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
    // Gives up only this function's reference; a queued response is held by the library until it
    // has been sent.
    MHD_destroy_response(response);
    return queued;
  }

  // Moves the body out of the exchange, so it can be called only once per request.
  Request request_of(MHD_Connection* connection, Exchange& exchange) {
    Request request;
    request.method = exchange.method;
    request.path = path_of(exchange.uri);
    // The callback is a plain C function pointer, so the lambda captures nothing and gets the
    // request through cls. An argument with a null value is kept as nullopt, apart from one with
    // an empty text.
    MHD_get_connection_values(
        connection, MHD_GET_ARGUMENT_KIND,
        [](void* cls, MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
          static_cast<Request*>(cls)->query.emplace_back(key, value ? std::optional<std::string>(value) : std::nullopt);
          return MHD_YES;
        },
        &request);
    if (const char* accept = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Accept")) request.accept = accept;
    if (const char* type = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Type"))
      request.content_type = type;
    request.body = std::move(exchange.body);
    return request;
  }

  std::string health() const { return draining ? "draining\n" : "ok\n"; }

  // Writes the counters in the Prometheus text format. They are read one after another without a
  // lock, so figures taken while requests end may differ by a few between lines.
  std::string metrics_text() const {
    std::string out;
    char line[256];
    out += "# HELP affinity_http_requests_total Requests answered, by route and status.\n";
    out += "# TYPE affinity_http_requests_total counter\n";
    for (int r = 0; r < kRouteCount; ++r) {
      for (int s = 0; s < kStatuses; ++s) {
        const std::uint64_t n = metrics.requests[static_cast<std::size_t>(r)][static_cast<std::size_t>(s)];
        // Pairs that never occurred are left out; otherwise each route would print 500 lines.
        if (n == 0) continue;
        std::snprintf(line, sizeof line, "affinity_http_requests_total{route=\"%s\",status=\"%d\"} %llu\n",
                      std::string(route_label(static_cast<Route>(r))).c_str(), s + kFirstStatus,
                      static_cast<unsigned long long>(n));
        out += line;
      }
    }
    out += "# HELP affinity_http_request_duration_seconds Time from the request line to the end of the answer.\n";
    out += "# TYPE affinity_http_request_duration_seconds histogram\n";
    std::uint64_t total = 0;
    for (std::size_t b = 0; b < kBuckets.size(); ++b) {
      // Prometheus buckets are cumulative: slots holding 2, 3 and 0 are printed as 2, 5 and 5.
      total += metrics.latency[b];
      std::snprintf(line, sizeof line, "affinity_http_request_duration_seconds_bucket{le=\"%g\"} %llu\n", kBuckets[b],
                    static_cast<unsigned long long>(total));
      out += line;
    }
    // Adds the slot for times above every bound, which makes the total both the "+Inf" bucket and
    // the count; the format requires these two to agree.
    total += metrics.latency[kBuckets.size()];
    std::snprintf(line, sizeof line,
                  "affinity_http_request_duration_seconds_bucket{le=\"+Inf\"} %llu\n"
                  "affinity_http_request_duration_seconds_sum %.6f\n"
                  "affinity_http_request_duration_seconds_count %llu\n",
                  static_cast<unsigned long long>(total), static_cast<double>(metrics.latency_sum_us) / 1e6,
                  static_cast<unsigned long long>(total));
    out += line;
    out += "# HELP affinity_http_requests_in_flight Requests being answered.\n";
    out += "# TYPE affinity_http_requests_in_flight gauge\n";
    // At least 1 when read through the metrics route, since the request that asks is itself in
    // flight.
    out += "affinity_http_requests_in_flight " + std::to_string(in_flight.load()) + "\n";
    out += "# HELP affinity_reports_total Reports made, by format.\n";
    out += "# TYPE affinity_reports_total counter\n";
    for (std::size_t f = 0; f < kReportFormats.size(); ++f) {
      out += "affinity_reports_total{format=\"" + std::string(kReportFormats[f]) + "\"} " +
             std::to_string(metrics.reports[f].load()) + "\n";
    }
    out += "# HELP affinity_http_rejected_total Requests refused by a limit, by cause.\n";
    out += "# TYPE affinity_http_rejected_total counter\n";
    for (std::size_t c = 0; c < kRejectionNames.size(); ++c) {
      out += "affinity_http_rejected_total{cause=\"" + std::string(kRejectionNames[c]) + "\"} " +
             std::to_string(metrics.rejected[c].load()) + "\n";
    }
    out += "# HELP affinity_http_requests_cut_total Requests whose connection ended before the whole answer.\n";
    out += "# TYPE affinity_http_requests_cut_total counter\n";
    out += "affinity_http_requests_cut_total " + std::to_string(metrics.cut.load()) + "\n";
    return out;
  }

  // Counts the refusal as it builds the answer, so call it only when that answer is going to be
  // sent.
  Answer reject(Rejection cause, int status, std::string detail) {
    ++metrics.rejected[cause];
    return problem(status, detail);
  }

  // The library calls this first with the headers alone, then once or more for the body's pieces,
  // and last with an upload size of 0. Setting *upload_size to 0 reports a piece as consumed.
  // Returning MHD_NO makes the library close the connection.
  MHD_Result on_request(MHD_Connection* connection, const char* method, const char* upload, std::size_t* upload_size,
                        void** context) {
    auto* exchange = static_cast<Exchange*>(*context);
    if (exchange == nullptr) return MHD_NO;
    if (exchange->answered) {  // the rest of a body after an early answer
      *upload_size = 0;
      return MHD_YES;
    }
    if (!exchange->started) {
      exchange->started = true;
      exchange->method = method;
      exchange->counted = true;
      // Counted before draining is read, while drain sets draining before it reads the count. So
      // either this request sees the draining and is refused, or drain sees the request and waits
      // for it.
      const int now_in_flight = ++in_flight;
      if (draining) {
        return respond(connection, *exchange, reject(kDraining, 503, "the service is stopping"), {{"Retry-After", "1"}});
      }
      // The count already includes this request: with a limit of 4, the fifth at once is refused
      // and the fourth still goes through.
      if (now_in_flight > static_cast<int>(setup.limits.max_in_flight)) {
        return respond(connection, *exchange,
                       reject(kConcurrency, 503,
                              "the service answers " + std::to_string(setup.limits.max_in_flight) +
                                  " requests at once; try again"),
                       {{"Retry-After", "1"}});
      }
      // Answers are queued once the whole request is read, so that the
      // connection stays open for the next one; only an answer that leaves
      // a body unread (413, 503) goes at once, and closes it.
      const Route route = exchange->route;
      const std::string given = method;
      const std::string_view allowed = route_method(route);
      // A wrong path or method is only noted here and sent after the body has been read. The
      // checks for draining and concurrency come first, so an overloaded service answers 503 even
      // for an unknown path.
      if (route == Route::kUnknown) {
        exchange->pending = problem(404, path_of(exchange->uri) + ": no such resource");
      } else if (given != allowed && !(allowed == "GET" && given == "HEAD")) {
        // HEAD is accepted wherever GET is, so the Allow header names both.
        const std::string allow = allowed == "GET" ? "GET, HEAD" : std::string(allowed);
        exchange->pending = problem(405, given + " " + path_of(exchange->uri) + ": the resource takes " + allow);
        exchange->pending->headers.emplace_back("Allow", allow);
      }
      // Refuses a body by its announced length before any of it is read. A request without the
      // header, such as a chunked one, or with a value that has no leading digits, goes on and is
      // measured piece by piece below.
      if (const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length")) {
        char* end = nullptr;
        const unsigned long long bytes = std::strtoull(length, &end, 10);
        if (end != length && bytes > setup.limits.max_body) return respond(connection, *exchange, too_large());
      }
      return MHD_YES;  // the body, if any, comes in the next calls
    }
    if (*upload_size != 0) {
      // Tested before appending, so the stored body never exceeds the limit: with a limit of 1000
      // and 900 bytes held, a piece of 200 is not added. Once set, too_large makes the remaining
      // pieces be read and dropped, and the 413 follows at the end.
      if (exchange->too_large || exchange->body.size() + *upload_size > setup.limits.max_body) {
        exchange->too_large = true;
        exchange->body.clear();
      } else {
        exchange->body.append(upload, *upload_size);
      }
      *upload_size = 0;
      return MHD_YES;
    }
    // The size comes before the pending answer, so an oversized body sent to an unknown path gets
    // 413, not 404.
    if (exchange->too_large) return respond(connection, *exchange, too_large());
    if (exchange->pending) return respond(connection, *exchange, *exchange->pending);
    return answer_now(connection, *exchange);
  }

  Answer too_large() {
    return reject(kBodySize, 413,
                  "the record is larger than " + std::to_string(setup.limits.max_body) + " bytes (--max-body)");
  }

  // Health and metrics are answered from State alone; the other routes go to answer() with the
  // current service setup.
  MHD_Result answer_now(MHD_Connection* connection, Exchange& exchange) {
    if (exchange.route == Route::kHealthz) {
      Answer out;
      out.status = draining ? 503 : 200;
      out.content_type = "text/plain; charset=utf-8";
      out.body = health();
      return respond(connection, exchange, out);
    }
    if (exchange.route == Route::kMetrics) {
      Answer out;
      out.content_type = "text/plain; version=0.0.4; charset=utf-8";
      out.body = metrics_text();
      return respond(connection, exchange, out);
    }
    // A local share, so that the setup outlives the whole of answer() even if it is replaced in
    // the meantime.
    const std::shared_ptr<const ServiceSetup> service_now = current_service();
    return respond(connection, exchange, answer(*service_now, exchange.route, request_of(connection, exchange)));
  }

  // Called once at the end of each request, whether it was answered or broken off. It is the only
  // place that frees the exchange, so the context is cleared to leave no pointer to it behind.
  void on_completed(MHD_Connection* connection, void** context, MHD_RequestTerminationCode code) {
    auto* exchange = static_cast<Exchange*>(*context);
    if (exchange == nullptr) return;
    *context = nullptr;
    // The next request on the connection is read from now on.
    if (const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT)) {
      if (auto* open = static_cast<Connection*>(info->socket_context)) {
        // The time is stored before the flag; in the other order the watchdog could see reading
        // set with the old time and shut down a connection that has only just become free.
        open->reading_since = Clock::now().time_since_epoch().count();
        open->reading = true;
      }
    }
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - exchange->start).count();
    // Both are needed: a request that ended without an answer, or whose answer was not sent to its
    // end, counts as cut.
    const bool whole = code == MHD_REQUEST_TERMINATED_COMPLETED_OK && exchange->answered;
    // Guards the array index. An unanswered request has status 0 and is missing from the counts by
    // status, though it still enters the latency and the cut count.
    if (exchange->answered && exchange->status >= kFirstStatus && exchange->status < kFirstStatus + kStatuses) {
      ++metrics.requests[static_cast<std::size_t>(exchange->route)][static_cast<std::size_t>(exchange->status - kFirstStatus)];
    }
    if (!whole) ++metrics.cut;
    // Finds the first bound that is not below the time, as "le" includes the bound itself. 300 us
    // is above 0.0001 and 0.00025 but not 0.0005, so it goes to slot 2; 3 s passes all 14 bounds
    // and lands in the last slot.
    std::size_t bucket = 0;
    while (bucket < kBuckets.size() && static_cast<double>(micros) / 1e6 > kBuckets[bucket]) ++bucket;
    ++metrics.latency[bucket];
    metrics.latency_sum_us += static_cast<std::uint64_t>(micros);
    if (exchange->status == 200) {
      for (std::size_t f = 0; f < kReportFormats.size(); ++f)
        if (exchange->format == kReportFormats[f]) ++metrics.reports[f];
    }
    // Holds only the tail of the access line, which has a bounded length; the path may be long and
    // is joined as a string. The tail begins with the quote that closes the path.
    char line[160];
    std::snprintf(line, sizeof line, "\" status=%s bytes=%zu us=%lld%s\n",
                  exchange->answered ? std::to_string(exchange->status).c_str() : "-", exchange->bytes,
                  static_cast<long long>(micros), whole ? "" : " cut=1");
    char id[24];
    std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(exchange->id));
    // The method is empty when the request ended before on_request was first called, for instance
    // during its headers; "-" then keeps the field filled.
    write_line(std::string("access id=") + id + " method=" + log_text(exchange->method.empty() ? "-" : exchange->method) +
               " path=\"" + log_text(exchange->uri) + line);
    if (exchange->counted) {
      // The count drops under the mutex that drain waits with; without it the change could fall
      // between drain's test and its sleep, and the wake-up would be lost. It comes after the
      // access line, so that line is written before drain can see zero.
      const std::lock_guard lock(mutex);
      --in_flight;
      changed.notify_all();
    }
    delete exchange;
  }

  // Keeps the set of open connections in step with the library: a record enters the set once its
  // fd is filled in and leaves it before it is deleted, both under the mutex the watchdog scans
  // with.
  void on_connection(MHD_Connection* connection, void** context, MHD_ConnectionNotificationCode code) {
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      auto* open = new Connection;
      if (const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD))
        open->fd = info->connect_fd;
      *context = open;
      const std::lock_guard lock(mutex);
      connections.insert(open);
      return;
    }
    auto* open = static_cast<Connection*>(*context);
    if (open == nullptr) return;
    {
      // Taken out before the library closes the socket, so that the
      // watchdog never shuts down a socket that is no longer this one.
      const std::lock_guard lock(mutex);
      connections.erase(open);
    }
    *context = nullptr;
    delete open;
  }

  // Closes each connection that has taken longer than the read deadline to
  // send a whole request, checked a few times a second.
  void watch() {
    // Runs on the watchdog thread until stopping is set, holding the mutex except while it waits.
    const auto deadline = std::chrono::seconds(setup.limits.read_timeout);
    std::unique_lock lock(mutex);
    while (!stopping) {
      // Also wakes whenever a request completes, which merely costs an extra scan; the 200 ms
      // bound how late a deadline is noticed.
      changed.wait_for(lock, std::chrono::milliseconds(200));
      const Clock::time_point now = Clock::now();
      for (Connection* open : connections) {
        // The wait for a next request counts as reading too, so a connection left idle after an
        // answer comes under the same deadline.
        if (!open->reading || open->timed_out || open->fd < 0) continue;
        const Clock::time_point since{Clock::duration(open->reading_since.load())};
        if (now - since > deadline) {
          // The record stays in the set: shutting the socket down makes the library notice the
          // end, and on_connection then removes and frees it.
          open->timed_out = true;
          ++metrics.rejected[kReadTimeout];
          ::shutdown(open->fd, SHUT_RDWR);
        }
      }
    }
  }

  // Runs before the headers are parsed. The exchange returned here is what the library later
  // passes as *context to on_request and on_completed. The route is fixed now, from the path
  // without its query.
  void* on_request_line(const char* uri, MHD_Connection* connection) {
    auto* exchange = new Exchange;
    exchange->id = next_id++;
    exchange->uri = uri != nullptr ? uri : "";
    exchange->route = route_of(path_of(exchange->uri));
    (void)connection;
    return exchange;
  }
};

namespace {

// The library takes plain functions, so these four forward to the State that was given to it as
// their first argument.
MHD_Result on_request(void* cls, MHD_Connection* connection, const char* /*url*/, const char* method,
                      const char* /*version*/, const char* upload, std::size_t* upload_size, void** context) {
  return static_cast<HttpServer::State*>(cls)->on_request(connection, method, upload, upload_size, context);
}

void on_completed(void* cls, MHD_Connection* connection, void** context, MHD_RequestTerminationCode code) {
  static_cast<HttpServer::State*>(cls)->on_completed(connection, context, code);
}

void on_connection(void* cls, MHD_Connection* connection, void** context, MHD_ConnectionNotificationCode code) {
  static_cast<HttpServer::State*>(cls)->on_connection(connection, context, code);
}

void* on_request_line(void* cls, const char* uri, MHD_Connection* connection) {
  return static_cast<HttpServer::State*>(cls)->on_request_line(uri, connection);
}

}  // namespace

HttpServer::HttpServer(ServerSetup setup) : state_(std::make_unique<State>()) {
  State& state = *state_;
  // Moved into State before anything is derived from it, because the options below point at the
  // address stored there.
  state.setup = std::move(setup);
  state.service = std::make_shared<const ServiceSetup>(state.setup.service);
  const ServerSetup& s = state.setup;
  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ITC;
  // A socket handed over is already bound to its family, so the flag matters only when the library
  // opens the socket itself.
  if (s.listen_fd < 0 && s.address.ss_family == AF_INET6) flags |= MHD_USE_IPv6;
  // The library keeps the request line and headers in the connection's
  // memory, with room for its own work beside them.
  const std::size_t memory = s.limits.max_header + 1024;
  std::vector<MHD_OptionItem> options{
      {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&on_completed), &state},
      {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&on_connection), &state},
      {MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(&on_request_line), &state},
      {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(s.limits.max_connections), nullptr},
      {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(s.limits.idle_timeout), nullptr},
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(memory), nullptr},
  };
  if (s.limits.max_connections_per_ip > 0)
    options.push_back({MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<intptr_t>(s.limits.max_connections_per_ip), nullptr});
  // Without this option the library serves everything from its one internal thread.
  if (s.threads > 1) options.push_back({MHD_OPTION_THREAD_POOL_SIZE, static_cast<intptr_t>(s.threads), nullptr});
  if (s.listen_fd >= 0) {
    options.push_back({MHD_OPTION_LISTEN_SOCKET, s.listen_fd, nullptr});
  } else {
    // The address carries the port, which is why the port argument of MHD_start_daemon is 0.
    options.push_back({MHD_OPTION_SOCK_ADDR, 0, const_cast<sockaddr_storage*>(&s.address)});
  }
  // Ends the array; the library reads the entries up to this one.
  options.push_back({MHD_OPTION_END, 0, nullptr});
  state.daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &serve::on_request, &state, MHD_OPTION_ARRAY,
                                  options.data(), MHD_OPTION_END);
  if (state.daemon == nullptr) {
    // With no daemon, address() falls back to the configured address, so the message names what
    // was asked for.
    throw RunError("cannot listen on " + address() + (s.listen_fd >= 0 ? "" : " (in use, or not an address of this machine)"));
  }
  // Started last: if the constructor threw with the thread running, destroying the joinable
  // std::thread would end the process. A read timeout of 0 means no watchdog.
  if (s.limits.read_timeout > 0) state.watchdog = std::thread([&state] { state.watch(); });
}

// After drain the thread is joined and the daemon is null, so both steps are skipped. Otherwise
// the watchdog ends first, and then the library stops, which may still call on_completed and
// on_connection on this State.
HttpServer::~HttpServer() {
  State& state = *state_;
  {
    const std::lock_guard lock(state.mutex);
    state.stopping = true;
    state.changed.notify_all();
  }
  if (state.watchdog.joinable()) state.watchdog.join();
  if (state.daemon != nullptr) MHD_stop_daemon(state.daemon);
}

// Asks the running socket rather than the setup, so that a configured port 0 is reported as the
// port the system chose.
std::string HttpServer::address() const {
  sockaddr_storage bound = state_->setup.address;
  if (state_->daemon != nullptr) {
    if (const MHD_DaemonInfo* info = MHD_get_daemon_info(state_->daemon, MHD_DAEMON_INFO_LISTEN_FD)) {
      socklen_t length = sizeof bound;
      ::getsockname(info->listen_fd, reinterpret_cast<sockaddr*>(&bound), &length);
    }
  }
  char text[INET6_ADDRSTRLEN] = "";
  if (bound.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&bound);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    // The brackets keep the colons of an IPv6 address apart from the one before the port.
    return "[" + std::string(text) + "]:" + std::to_string(ntohs(v6->sin6_port));
  }
  const auto* v4 = reinterpret_cast<const sockaddr_in*>(&bound);
  ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(v4->sin_port));
}

// Stops the service in order and returns how many requests were still unfinished when the bound
// ran out; 0 means that all were completed.
int HttpServer::drain(std::chrono::milliseconds bound) {
  State& state = *state_;
  state.draining = true;
  // The library stops accepting and hands back the listening socket, which it will no longer
  // close; that is done at the end of this function.
  const MHD_socket listening = MHD_quiesce_daemon(state.daemon);
  // The socket stays open until the library has stopped (a thread may still
  // hold it); shut down, it takes no more connections, and a client gets a
  // refusal instead of a wait in the backlog. A socket handed over by the
  // service manager is its own and goes on listening, so that the next
  // process takes the connections that wait.
  if (listening != MHD_INVALID_SOCKET && state.setup.listen_fd < 0) ::shutdown(listening, SHUT_RDWR);
  int left = 0;
  {
    std::unique_lock lock(state.mutex);
    // Returns as soon as nothing is in flight, or after the bound. The watchdog is told to stop
    // only afterwards, so slow senders are still shut down during the wait.
    state.changed.wait_for(lock, bound, [&state] { return state.in_flight.load() == 0; });
    left = state.in_flight.load();
    state.stopping = true;
    state.changed.notify_all();
  }
  if (state.watchdog.joinable()) state.watchdog.join();
  // Called with the mutex released: stopping ends the connections that are left, and their
  // on_completed and on_connection calls take that mutex.
  MHD_stop_daemon(state.daemon);
  state.daemon = nullptr;
  if (listening != MHD_INVALID_SOCKET) ::close(listening);
  return left;
}

// Affects requests that fetch the setup from now on; those being answered finish with the one they
// hold. The limits and the address in setup stay as they were. The new setup is built before the
// lock is taken, to keep the lock short.
void HttpServer::replace_service(ServiceSetup service) {
  auto next = std::make_shared<const ServiceSetup>(std::move(service));
  const std::lock_guard lock(state_->service_mutex);
  state_->service = std::move(next);
}

}  // namespace affinity::serve
