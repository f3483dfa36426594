#include "cups/cups_queue.h"

#include <cups/cups.h>
#include <cups/pwg.h>
#include <strings.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "affinity/errors.h"
#include "base/fault.h"
#include "console/end_signals.h"

namespace affinity::cups {
namespace {

using Clock = std::chrono::steady_clock;

// How long the server may take: to answer everything asked at start-up, to
// answer each step of sending a job, and to cancel one.
constexpr std::chrono::seconds kStartUpBound{4};
constexpr std::chrono::seconds kSendingBound{30};
constexpr std::chrono::seconds kCancelBound{2};
// How long a connection to the server may take to open, at most.
constexpr int kConnectTimeoutMs = 5000;
// How often a wait on the server looks at its bound and at the end signals.
constexpr double kWaitSliceSeconds = 0.25;

extern "C" const char* no_password(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// The server as libcups reaches it: a socket's path, or HOST:PORT.
std::string server_name() {
  const std::string host = cupsServer();
  if (host.starts_with("/")) return host;
  const bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(ippPort());
}

std::string server_text() { return "the CUPS server at " + server_name(); }

// Whether a process named cupsd runs on this machine, for a message.
bool a_cupsd_runs() {
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    std::ifstream comm(entry->path() / "comm");
    std::string command;
    if (std::getline(comm, command) && command == "cupsd") return true;
  }
  return false;
}

// Why no connection could be had: which server, who named it, and whether a
// scheduler runs here at all.
std::string unreachable_text() {
  const char* variable = std::getenv("CUPS_SERVER");
  const bool runs = a_cupsd_runs();
  std::string text = "cannot reach " + server_text();
  if (variable != nullptr && *variable != '\0') {
    return text + ", which CUPS_SERVER names (" + (runs ? "a" : "no") + " cupsd runs on this machine)";
  }
  return text + (runs ? " (CUPS_SERVER is not set; a cupsd runs on this machine, but not at that address)"
                      : " (CUPS_SERVER is not set and no cupsd runs on this machine: start one, or name a server "
                        "in CUPS_SERVER)");
}

bool refused_for_authentication() {
  const ipp_status_t status = cupsLastError();
  return status == IPP_STATUS_ERROR_NOT_AUTHORIZED || status == IPP_STATUS_ERROR_FORBIDDEN ||
         status == IPP_STATUS_ERROR_NOT_AUTHENTICATED || status == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED;
}

enum class OnEndSignal { kGiveUp, kCarryOn };

// A connection to the server, closed with the object. Every wait on it is
// bounded: a request gives up once the bound has passed since the
// connection opened or was last renewed, and, unless told to carry on, when
// an end signal has been noted. Never waits for a password: the callback
// gives none, and asking is then an error.
class Connection {
 public:
  Connection(std::chrono::seconds bound, OnEndSignal on_signal) : bound_(bound), on_signal_(on_signal) {}
  ~Connection() {
    if (http_) httpClose(http_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  // Connects to the server; the fault names it when it cannot be reached, for
  // the caller to give as what it is where it stands.
  std::optional<base::Fault> connect() {
    cupsSetPasswordCB2(no_password, nullptr);
    const int connect_ms =
        static_cast<int>(std::min<long long>(kConnectTimeoutMs, std::chrono::milliseconds(bound_).count()));
    http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, connect_ms, nullptr);
    // libcups leaves no reason that names the fault (errno is that of a
    // later close), so none is given.
    if (http_ == nullptr) return base::Fault{unreachable_text()};
    renew();
    httpSetTimeout(http_, kWaitSliceSeconds, keep_waiting, this);
    return std::nullopt;
  }
  http_t* get() const { return http_; }

  // What is asked from now on has the whole bound again.
  void renew() { deadline_ = Clock::now() + bound_; }

  // Whether the last request gave up on its bound.
  bool timed_out() const { return timed_out_; }

  // Why the last request failed, for a message. Throws affinity::Interrupted
  // when an end signal cut its wait short.
  std::string failure_reason() const {
    if (signal_ != 0) throw Interrupted(signal_);
    if (timed_out_) return server_text() + " does not answer";
    if (refused_for_authentication()) return "authentication required";
    const char* text = cupsLastErrorString();
    if (text == nullptr || *text == '\0' || std::strcmp(text, "Success") == 0) return ippErrorString(cupsLastError());
    return text;
  }

 private:
  // libcups asks after each slice of a wait without an answer; 0 ends the wait.
  static int keep_waiting(http_t*, void* data) {
    auto* self = static_cast<Connection*>(data);
    if (self->on_signal_ == OnEndSignal::kGiveUp) {
      if (const int signal_number = console::pending_end_signal()) {
        self->signal_ = signal_number;
        return 0;
      }
    }
    if (Clock::now() >= self->deadline_) {
      self->timed_out_ = true;
      return 0;
    }
    return 1;
  }

  std::chrono::seconds bound_;
  OnEndSignal on_signal_;
  Clock::time_point deadline_;
  int signal_ = 0;
  bool timed_out_ = false;
  http_t* http_ = nullptr;
};

// The destinations the server has, with the user's lpoptions, freed with
// the object.
struct DestinationList {
  cups_dest_t* dests = nullptr;
  int count = 0;
  DestinationList() = default;
  DestinationList(const DestinationList&) = delete;
  DestinationList& operator=(const DestinationList&) = delete;
  ~DestinationList() { cupsFreeDests(count, dests); }
};

std::string joined(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The queues the server has, for a message: "its queues: a, b" or "it has none".
std::string queue_list(const DestinationList& list) {
  std::set<std::string> names;
  for (int i = 0; i < list.count; ++i) names.insert(list.dests[i].name);
  return names.empty() ? "it has none" : "its queues: " + joined(names);
}

bool same_name(const char* a, const std::string& b) { return a != nullptr && ::strcasecmp(a, b.c_str()) == 0; }

// The destination `queue`, or `queue`/`instance`, that is not in the list:
// says which part is missing and what there is. `asked` names it as given.
[[noreturn]] void refuse_missing(const DestinationList& list, const std::string& queue, const std::string& instance,
                                 const std::string& asked) {
  bool queue_there = false;
  std::set<std::string> instances;
  for (int i = 0; i < list.count; ++i) {
    if (!same_name(list.dests[i].name, queue)) continue;
    queue_there = true;
    if (list.dests[i].instance) instances.insert(list.dests[i].instance);
  }
  if (!queue_there) throw InputError(asked + ": no such queue on " + server_text() + "; " + queue_list(list));
  throw InputError(asked + ": " + queue + " has no instance \"" + instance + "\"; " +
                   (instances.empty() ? "it has none" : "its instances: " + joined(instances)));
}

// The destination lp would print to. For the default one, LPDEST then
// PRINTER (but not PRINTER=lp, which lp passes over) name it; without them,
// lpoptions' default or the server's.
const cups_dest_t& find_destination(const DestinationList& list, const std::string& queue, const std::string& instance,
                                    const std::string& asked) {
  std::string wanted_queue = queue;
  std::string wanted_instance = instance;
  std::string named = asked;
  if (queue.empty()) {
    for (const char* variable : {"LPDEST", "PRINTER"}) {
      const char* value = std::getenv(variable);
      if (value == nullptr || *value == '\0' ||
          (std::strcmp(variable, "PRINTER") == 0 && std::strcmp(value, "lp") == 0))
        continue;
      const std::string text = value;
      const std::size_t slash = text.find('/');
      wanted_queue = text.substr(0, slash);
      wanted_instance = slash == std::string::npos ? "" : text.substr(slash + 1);
      named = asked + ": " + variable + " names \"" + text + "\"";
      break;
    }
    if (wanted_queue.empty()) {
      if (const cups_dest_t* dest = cupsGetDest(nullptr, nullptr, list.count, list.dests)) return *dest;
      throw InputError(asked + ": no default destination on " + server_text() + "; " + queue_list(list));
    }
  }
  if (const cups_dest_t* dest = cupsGetDest(
          wanted_queue.c_str(), wanted_instance.empty() ? nullptr : wanted_instance.c_str(), list.count, list.dests)) {
    return *dest;
  }
  refuse_missing(list, wanted_queue, wanted_instance, named);
}

const char* option(const cups_dest_t* dest, const char* name) {
  return cupsGetOption(name, dest->num_options, dest->options);
}

// The document format named to CUPS: a raw stream goes to the printer as it
// is; without the name CUPS would type a stream without printer codes as
// text and lay it out again.
const char* format_name(JobFormat format) { return format == JobFormat::kPdf ? CUPS_FORMAT_PDF : CUPS_FORMAT_RAW; }

// What the destination says it supports, freed with the object.
class DestinationInfo {
 public:
  DestinationInfo(http_t* http, cups_dest_t* dest) : info_(cupsCopyDestInfo(http, dest)) {}
  ~DestinationInfo() {
    if (info_) cupsFreeDestInfo(info_);
  }
  DestinationInfo(const DestinationInfo&) = delete;
  DestinationInfo& operator=(const DestinationInfo&) = delete;
  cups_dinfo_t* get() const { return info_; }

 private:
  cups_dinfo_t* info_;
};

// An attribute's values for a message: "one-sided, two-sided-long-edge".
std::string values_text(ipp_attribute_t* attribute) {
  std::string text(ippAttributeString(attribute, nullptr, 0) + 1, '\0');
  text.resize(ippAttributeString(attribute, text.data(), text.size()));
  std::string spaced;
  for (const char c : text) spaced += c == ',' ? std::string(", ") : std::string(1, c);
  return spaced;
}

// Whether a media size named as lp takes it (its PWG name, or its PPD or
// legacy name in any case: a4, A4, iso-a4) is one of the supported ones.
bool media_among(ipp_attribute_t* supported, const std::string& value) {
  for (int i = 0; i < ippGetCount(supported); ++i) {
    const char* name = ippGetString(supported, i, nullptr);
    if (name == nullptr) continue;
    if (::strcasecmp(name, value.c_str()) == 0) return true;
    const pwg_media_t* media = pwgMediaForPWG(name);
    if (media == nullptr) continue;
    for (const char* alias : {media->ppd, media->legacy}) {
      if (alias != nullptr && ::strcasecmp(alias, value.c_str()) == 0) return true;
    }
  }
  return false;
}

// An option given on the command line, against what the destination
// declares for it (its NAME-supported values). One it declares nothing for is
// taken as given, as lp does: false then, and the server alone judges it.
bool check_supported(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, const std::string& name,
                     const std::string& value, const std::string& given_as, const std::string& label) {
  ipp_attribute_t* supported = cupsFindDestSupported(http, dest, info, name.c_str());
  if (supported == nullptr) return false;
  if (cupsCheckDestSupported(http, dest, info, name.c_str(), value.c_str())) return true;
  if (name == "media" && media_among(supported, value)) return true;
  // job-priority-supported is the number of levels: 1 to it are all taken.
  if (name == "job-priority" && ippGetValueTag(supported) == IPP_TAG_INTEGER) {
    const int priority = std::atoi(value.c_str());
    if (priority >= 1 && priority <= ippGetInteger(supported, 0)) return true;
  }
  throw InputError(given_as + ": " + label + " does not support that; its " + name + ": " + values_text(supported));
}

// The value as the job sends it: an enumeration's keyword as its number
// (print-quality=high is 5), which libcups would send as 0.
std::string sent_value(const std::string& name, const std::string& value) {
  if (value.empty() || std::isdigit(static_cast<unsigned char>(value[0]))) return value;
  const int number = ippEnumValue(name.c_str(), value.c_str());
  return number > 0 ? std::to_string(number) : value;
}

// A request at start-up failed: the line says what could not be done and
// why, in the shortest form for a server that does not answer or wants a
// password.
[[noreturn]] void refuse_at_start_up(const Connection& connection, const std::string& label, const std::string& what,
                                     const std::string& more = "") {
  const std::string reason = connection.failure_reason();
  if (connection.timed_out()) throw InputError(label + ": " + reason);
  if (refused_for_authentication()) {
    throw InputError(label + ": " + server_text() + " asks for authentication, and affinity never asks for a password");
  }
  throw InputError(label + ": " + what + ": " + reason + more);
}

// Asks the server whether it would take the job as it stands, without
// creating it, so that a refusal is found at start-up.
void validate_job(const Connection& connection, const cups_dest_t* dest, const JobSettings& settings, int num_options,
                  cups_option_t* options, const std::string& label) {
  const char* uri = option(dest, "printer-uri-supported");
  if (uri == nullptr) return;  // nothing to ask it by
  char scheme[32], user[256], host[256], resource[1024];
  int port = 0;
  if (httpSeparateURI(HTTP_URI_CODING_ALL, uri, scheme, sizeof scheme, user, sizeof user, host, sizeof host, &port,
                      resource, sizeof resource) < HTTP_URI_STATUS_OK) {
    return;
  }
  ipp_t* request = ippNewRequest(IPP_OP_VALIDATE_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, settings.title.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format_name(settings.format));
  cupsEncodeOptions2(request, num_options, options, IPP_TAG_OPERATION);
  cupsEncodeOptions2(request, num_options, options, IPP_TAG_JOB);
  ipp_t* response = cupsDoRequest(connection.get(), request, resource);
  const ipp_status_t status = cupsLastError();
  std::set<std::string> unsupported;
  for (ipp_attribute_t* attribute = response ? ippFirstAttribute(response) : nullptr; attribute != nullptr;
       attribute = ippNextAttribute(response)) {
    if (ippGetGroupTag(attribute) == IPP_TAG_UNSUPPORTED_GROUP && ippGetName(attribute))
      unsupported.insert(ippGetName(attribute));
  }
  ippDelete(response);
  if (status <= IPP_STATUS_OK_EVENTS_COMPLETE) return;
  refuse_at_start_up(connection, label, "the queue refuses the job",
                     unsupported.empty() ? "" : " (" + joined(unsupported) + ")");
}

// What a job's texts may hold, so that the server keeps them as given. A
// job's name is an IPP name(MAX), at most 255 octets (RFC 8011 5.1.3): CUPS
// names a job with a longer one "Untitled", and past 32767 octets, the most
// any IPP value holds, the request cannot be written at all.
constexpr std::size_t kMostTitleBytes = 255;
// An option's name is an IPP keyword, at most 255 octets (RFC 8011 5.1.4).
// Its value goes as IPP values of the type libcups gives the option; the
// longest that IPP's string types hold is 1023 octets (text(MAX), uri,
// octetString(MAX)). CUPS keeps longer ones, up to the 32767 of the
// encoding, but hands all of a job's options to the printer's filters and
// backend as one command-line argument, which Linux bounds at 128 KiB: a
// value is bounded by the longest one IPP defines.
constexpr std::size_t kMostOptionNameBytes = 255;
constexpr std::size_t kMostOptionValueBytes = 1023;

// The start of a long text, for a message.
std::string text_start(const std::string& text) { return text.size() <= 40 ? text : text.substr(0, 40) + "..."; }

// Refuses a title or an option that the server would not keep as given.
void check_lengths(const JobSettings& settings) {
  if (settings.title.size() > kMostTitleBytes) {
    throw InputError("--title: " + std::to_string(settings.title.size()) + " bytes, more than the " +
                     std::to_string(kMostTitleBytes) + " a CUPS job's name holds");
  }
  for (const auto& [name, value] : settings.options) {
    if (name.size() > kMostOptionNameBytes) {
      throw InputError("--option " + text_start(name) + ": a name of " + std::to_string(name.size()) +
                       " bytes, more than the " + std::to_string(kMostOptionNameBytes) +
                       " CUPS takes for an option's name");
    }
    if (value.size() > kMostOptionValueBytes) {
      throw InputError("--option " + name + "=" + text_start(value) + ": a value of " + std::to_string(value.size()) +
                       " bytes, more than the " + std::to_string(kMostOptionValueBytes) +
                       " CUPS takes for an option's value");
    }
  }
}

// Asks the server, on `connection`, for the name it keeps for the job `job_id` of
// `dest`, and refuses the job when that is not `title`. A server that does
// not say (one that keeps the job's name from this user) is taken at its
// word.
void check_job_name(const Connection& connection, const cups_dest_t* dest, int job_id, const std::string& title,
                    const std::string& label) {
  const char* uri = option(dest, "printer-uri-supported");
  if (uri == nullptr) return;  // nothing to ask it by
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-name");
  ipp_t* response = cupsDoRequest(connection.get(), request, "/");
  if (response == nullptr || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
    ippDelete(response);
    // A wait cut short ends the sending; a server that does not let this
    // user read the job says nothing of its name.
    if (connection.timed_out()) {
      throw RunError(label + ": cannot send job " + std::to_string(job_id) + ": " + connection.failure_reason());
    }
    connection.failure_reason();  // an end signal ends the run here
    return;
  }
  // CUPS keeps the name it was sent when it names the job otherwise, and
  // adds its own after it: every one must be the title.
  std::optional<std::string> other;
  for (ipp_attribute_t* attribute = ippFirstAttribute(response); attribute != nullptr && !other;
       attribute = ippNextAttribute(response)) {
    const char* name = ippGetName(attribute);
    if (name == nullptr || std::strcmp(name, "job-name") != 0) continue;
    const char* kept = ippGetString(attribute, 0, nullptr);
    if (kept == nullptr || kept != title) other = kept ? kept : "";
  }
  ippDelete(response);
  if (other) {
    throw RunError(label + ": the server names job " + std::to_string(job_id) + " \"" + text_start(*other) +
                   "\", not by its title");
  }
}

// Cancels a job whose sending failed, on a connection of its own (the one
// that failed may be unusable), even after an end signal. Gives whether it
// went.
bool cancel_job(cups_dest_t* dest, int job_id) {
  Connection cancelling(kCancelBound, OnEndSignal::kCarryOn);
  if (cancelling.connect()) return false;
  return cupsCancelDestJob(cancelling.get(), dest, job_id) <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

}  // namespace

struct CupsQueue::Destination {
  cups_dest_t* dest = nullptr;  // a copy of one destination, with its options
  int num_options = 0;          // the job's: the destination's, then the settings'
  cups_option_t* options = nullptr;
  ~Destination() {
    cupsFreeOptions(num_options, options);
    if (dest) cupsFreeDests(1, dest);
  }
};

CupsQueue::CupsQueue(std::unique_ptr<Destination> destination, const JobSettings& settings)
    : destination_(std::move(destination)), settings_(settings) {}

CupsQueue::~CupsQueue() = default;

std::unique_ptr<CupsQueue> CupsQueue::open(const std::string& queue, const std::string& instance,
                                           const JobSettings& settings) {
  check_lengths(settings);
  const std::string asked = "cups" + (queue.empty() ? "" : ":" + queue + (instance.empty() ? "" : "/" + instance));
  Connection connection(kStartUpBound, OnEndSignal::kGiveUp);
  if (const std::optional<base::Fault> fault = connection.connect()) throw InputError(asked + ": " + fault->message);
  http_t* http = connection.get();

  DestinationList list;
  list.count = cupsGetDests2(http, &list.dests);
  if (list.count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE &&
      cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
    refuse_at_start_up(connection, asked, "cannot read the queues of " + server_text());
  }
  const cups_dest_t& found = find_destination(list, queue, instance, asked);

  // The destination with its options as lp reads them: an instance's own
  // lines of lpoptions, not its queue's. Asked for once the server has
  // answered for the queue, so that libcups has no cause to go looking
  // for it on the network.
  auto destination = std::make_unique<Destination>();
  connection.renew();
  destination->dest = cupsGetNamedDest(http, found.name, found.instance);
  if (destination->dest == nullptr) {
    connection.failure_reason();  // an end signal ends the run here
    if (connection.timed_out()) refuse_at_start_up(connection, asked, "");
    cupsCopyDest(const_cast<cups_dest_t*>(&found), 0, &destination->dest);
  }
  cups_dest_t* dest = destination->dest;
  const std::string name = std::string(dest->name) + (dest->instance ? std::string("/") + dest->instance : "");
  const std::string label = "cups:" + name;

  const char* accepting = option(dest, "printer-is-accepting-jobs");
  if (accepting && std::strcmp(accepting, "false") == 0) {
    const char* message = option(dest, "printer-state-message");
    throw InputError(label + ": the queue is not accepting jobs" +
                     (message && *message ? std::string(" (") + message + ")" : ""));
  }

  // The job's options as lp sends them: the destination's own (the
  // server's defaults, lpoptions, the instance's), then the command line's.
  for (int i = 0; i < dest->num_options; ++i) {
    destination->num_options =
        cupsAddOption(dest->options[i].name, dest->options[i].value, destination->num_options, &destination->options);
  }
  struct Given {
    std::string name, value, as;
  };
  std::vector<Given> given;
  for (const auto& [option_name, value] : settings.options) {
    given.push_back({option_name, sent_value(option_name, value), "--option " + option_name + "=" + value});
  }
  if (settings.copies)
    given.push_back({"copies", std::to_string(*settings.copies), "--copies " + std::to_string(*settings.copies)});
  for (const Given& each : given) {
    destination->num_options =
        cupsAddOption(each.name.c_str(), each.value.c_str(), destination->num_options, &destination->options);
  }

  connection.renew();
  const DestinationInfo info(http, dest);
  if (info.get() == nullptr) refuse_at_start_up(connection, label, "cannot read what the queue supports");
  // An option the destination declares nothing for goes as given, said
  // once for each name.
  std::vector<std::string> warnings;
  std::set<std::string> undeclared;
  for (const Given& each : given) {
    if (!check_supported(http, dest, info.get(), each.name, each.value, each.as, label) &&
        undeclared.insert(each.name).second) {
      warnings.push_back("warning: " + label + " declares nothing for " + each.name +
                         "; the option is sent unchecked, for the server to take or leave");
    }
  }
  connection.renew();
  validate_job(connection, dest, settings, destination->num_options, destination->options, label);

  std::unique_ptr<CupsQueue> result(new CupsQueue(std::move(destination), settings));
  result->name_ = name;
  const char* state = option(dest, "printer-state");
  if (state && std::strcmp(state, "5") == 0) {
    warnings.push_back(label + ": the printer is stopped; the job will wait in its queue until it is started");
  }
  for (const std::string& warning : warnings) result->warning_ += (result->warning_.empty() ? "" : "\n") + warning;
  return result;
}

int CupsQueue::submit(std::string_view document) {
  const std::string label = "cups:" + name_;
  Connection connection(kSendingBound, OnEndSignal::kGiveUp);
  if (const std::optional<base::Fault> fault = connection.connect()) throw RunError(label + ": " + fault->message);
  http_t* http = connection.get();
  cups_dest_t* dest = destination_->dest;
  const DestinationInfo info(http, dest);
  if (info.get() == nullptr) throw RunError(label + ": cannot read the queue: " + connection.failure_reason());

  int job_id = 0;
  connection.renew();
  if (cupsCreateDestJob(http, dest, info.get(), &job_id, settings_.title.c_str(), destination_->num_options,
                        destination_->options) > IPP_STATUS_OK_EVENTS_COMPLETE ||
      job_id <= 0) {
    throw RunError(label + ": cannot create the job: " + connection.failure_reason());
  }

  // From here on a failure cancels the job; the message names the first one.
  try {
    connection.renew();
    check_job_name(connection, dest, job_id, settings_.title, label);
    connection.renew();
    const bool started = cupsStartDestDocument(http, dest, info.get(), job_id, settings_.document_name.c_str(),
                                               format_name(settings_.format), 0, nullptr, 1) == HTTP_STATUS_CONTINUE;
    connection.renew();
    const bool sent = started && cupsWriteRequestData(http, document.data(), document.size()) == HTTP_STATUS_CONTINUE;
    // A started document is finished even when writing failed, for the server's answer.
    connection.renew();
    const bool finished = started && cupsFinishDestDocument(http, dest, info.get()) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    if (!sent || !finished)
      throw RunError(label + ": cannot send job " + std::to_string(job_id) + ": " + connection.failure_reason());
  } catch (const RunError& e) {
    if (cancel_job(dest, job_id)) throw;
    throw RunError(std::string(e.what()) + "; the job could not be cancelled either");
  } catch (const Interrupted&) {
    cancel_job(dest, job_id);
    throw;
  }
  return job_id;
}

}  // namespace affinity::cups
