#pragma once

#include <pthread.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "affinity/run_inputs.h"
#include "printing/brands.h"

// The report service's answers, apart from HTTP: a request's route, method,
// query, headers and body in, the status, headers and body out. The server
// (http_server.h) carries them over the connection; this part reads no file,
// writes none and touches no terminal.
namespace affinity::serve {

// The routes, in the order the service lists them.
enum class Route { kHealthz, kVersion, kReport, kProfile, kExplain, kRecord, kMetrics, kUnknown };
inline constexpr int kRouteCount = 8;

// The route a path names (kUnknown for none), its label in the metrics
// ("/v1/report"; "other" for none) and the method it takes.
Route route_of(std::string_view path);
std::string_view route_label(Route route);
std::string_view route_method(Route route);

struct Request {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::optional<std::string>>> query;  // in order; a name alone has no value
  std::optional<std::string> accept;
  std::optional<std::string> content_type;
  std::string body;
};

struct Answer {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string format;  // a report's: "html", "pdf" or "raw"; else empty
};

// An error as application/problem+json: the status, its title and the
// one-line message as `detail`.
Answer problem(int status, std::string_view detail);

// A lock that many threads hold at once, or one alone. One waiting to hold
// it alone keeps new sharers out, so that it waits only for those holding it
// (glibc's read-write lock by default lets sharers that keep coming keep it
// out for good).
class PdfLock {
 public:
  PdfLock();
  ~PdfLock();
  PdfLock(const PdfLock&) = delete;
  PdfLock& operator=(const PdfLock&) = delete;
  void lock();
  void unlock();
  void lock_shared();
  void unlock_shared();

 private:
  pthread_rwlock_t lock_;
};

// What the report and its neighbours run on, fixed at start-up.
struct ServiceSetup {
  std::shared_ptr<const TextBaseFolder> textbase;
  // The PDF's creation time; nothing: the report's date at midnight UTC, so
  // that the same record on the same date gives the same bytes.
  std::optional<long long> creation_time;
  // Held while a PDF is made. cairo (1.16) can deadlock in its font caches
  // when threads of a process draw text with different font faces at once,
  // so this lock is shared only by printout PDFs without a brand, drawn with
  // the one font face the process keeps (printing::pdf_pages_share_process_font);
  // any other PDF (a font looked up for each document, a brand's logo and
  // lettering, the booklet's faces from Pango) holds it alone. One for the
  // process, shared by every setup.
  std::shared_ptr<PdfLock> pdf_lock = std::make_shared<PdfLock>();
  // The brands ?brand=NAME picks from (--brand-dir); nothing: none.
  std::shared_ptr<const printing::BrandFolder> brands = nullptr;
};

// The answer to a request of the routes the service itself answers: version,
// report, profile, explain and record (the server answers the health check
// and the metrics, which are its own state). The method is the route's.
Answer answer(const ServiceSetup& setup, Route route, const Request& request);

}  // namespace affinity::serve
