#include "cups/cups_queue.h"

#include <cups/cups.h>

#include <cstring>
#include <optional>
#include <set>

#include "affinity/errors.h"

namespace affinity::cups {
namespace {

// How long a connection to the server may take to open.
constexpr int kConnectTimeoutMs = 5000;

extern "C" const char* no_password(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

std::string server_text() { return std::string("the CUPS server at ") + cupsServer(); }

// A connection to the server, closed with the object. Never waits for a
// password: the callback gives none, and asking is then an error.
class Connection {
 public:
  Connection() {
    cupsSetPasswordCB2(no_password, nullptr);
    http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectTimeoutMs, nullptr);
    // libcups leaves no reason that names the fault (errno is that of a
    // later close), so none is given.
    if (http_ == nullptr) throw RunError("cannot reach " + server_text());
  }
  ~Connection() { httpClose(http_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  http_t* get() const { return http_; }

 private:
  http_t* http_ = nullptr;
};

bool refused_for_authentication() {
  const ipp_status_t status = cupsLastError();
  return status == IPP_STATUS_ERROR_NOT_AUTHORIZED || status == IPP_STATUS_ERROR_FORBIDDEN ||
         status == IPP_STATUS_ERROR_NOT_AUTHENTICATED || status == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED;
}

// The queues the server has, for a message: "a, b" or "none".
std::string queue_list(http_t* http) {
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(http, &dests);
  std::set<std::string> names;
  for (int i = 0; i < count; ++i) names.insert(dests[i].name);
  cupsFreeDests(count, dests);
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text.empty() ? "it has none" : "its queues: " + text;
}

const char* option(const cups_dest_t* dest, const char* name) {
  return cupsGetOption(name, dest->num_options, dest->options);
}

// The document format named to CUPS: a raw stream goes to the printer as it
// is; without the name CUPS would type a stream without printer codes as
// text and lay it out again.
const char* format_name(JobFormat format) { return format == JobFormat::kPdf ? CUPS_FORMAT_PDF : CUPS_FORMAT_RAW; }

}  // namespace

struct CupsQueue::Destination {
  cups_dest_t* dest = nullptr;
  ~Destination() {
    if (dest) cupsFreeDests(1, dest);
  }
};

CupsQueue::CupsQueue(std::unique_ptr<Destination> destination) : destination_(std::move(destination)) {}

CupsQueue::~CupsQueue() = default;

std::unique_ptr<CupsQueue> CupsQueue::find(const std::string& queue, const std::string& instance) {
  // Without this probe libcups only says that the printer does not exist.
  std::optional<Connection> connection;
  try {
    connection.emplace();
  } catch (const RunError& e) {
    throw InputError(e.what());
  }
  const std::string label = "cups" + (queue.empty() ? "" : ":" + queue + (instance.empty() ? "" : "/" + instance));

  cups_dest_t* found = cupsGetNamedDest(connection->get(), queue.empty() ? nullptr : queue.c_str(),
                                        instance.empty() ? nullptr : instance.c_str());
  if (found == nullptr) {
    if (refused_for_authentication()) throw InputError(label + ": " + server_text() + " asks for authentication");
    const std::string what = queue.empty() ? "no default destination" : "no such queue";
    throw InputError(label + ": " + what + " on " + server_text() + "; " + queue_list(connection->get()));
  }
  auto destination = std::make_unique<Destination>();
  destination->dest = found;
  std::unique_ptr<CupsQueue> result(new CupsQueue(std::move(destination)));
  result->name_ = std::string(found->name) + (found->instance ? std::string("/") + found->instance : "");

  const char* accepting = option(found, "printer-is-accepting-jobs");
  if (accepting && std::strcmp(accepting, "false") == 0) {
    const char* message = option(found, "printer-state-message");
    throw InputError("cups:" + result->name_ + ": the queue is not accepting jobs" +
                           (message && *message ? std::string(" (") + message + ")" : ""));
  }
  const char* state = option(found, "printer-state");
  if (state && std::strcmp(state, "5") == 0) {
    result->warning_ = "cups:" + result->name_ + ": the printer is stopped; the job will wait in its queue until it is started";
  }
  return result;
}

int CupsQueue::submit(std::string_view document, JobFormat format, const std::string& title) {
  const std::string label = "cups:" + name_;
  auto failure = [&](const std::string& what) {
    const std::string reason = refused_for_authentication() ? "authentication required" : cupsLastErrorString();
    return RunError(label + ": " + what + ": " + reason);
  };
  Connection connection;
  http_t* http = connection.get();
  cups_dest_t* dest = destination_->dest;
  cups_dinfo_t* info = cupsCopyDestInfo(http, dest);
  if (info == nullptr) throw failure("cannot read the queue");

  int job_id = 0;
  if (cupsCreateDestJob(http, dest, info, &job_id, title.c_str(), 0, nullptr) > IPP_STATUS_OK_EVENTS_COMPLETE ||
      job_id <= 0) {
    const RunError error = failure("cannot create the job");
    cupsFreeDestInfo(info);
    throw error;
  }

  const bool started = cupsStartDestDocument(http, dest, info, job_id, title.c_str(), format_name(format), 0,
                                             nullptr, 1) == HTTP_STATUS_CONTINUE;
  const bool sent = started && cupsWriteRequestData(http, document.data(), document.size()) == HTTP_STATUS_CONTINUE;
  // A started document is finished even when writing failed, for the server's answer.
  const bool finished = started && cupsFinishDestDocument(http, dest, info) <= IPP_STATUS_OK_EVENTS_COMPLETE;
  cupsFreeDestInfo(info);
  if (!sent || !finished) {
    const RunError error = failure("cannot send job " + std::to_string(job_id));
    // On a connection of its own: the one that failed may be unusable.
    try {
      Connection cancelling;
      cupsCancelDestJob(cancelling.get(), dest, job_id);
    } catch (const InputError&) {
    }
    throw error;
  }
  return job_id;
}

}  // namespace affinity::cups
