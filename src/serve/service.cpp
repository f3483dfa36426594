/*
 * Turns a parsed request into an answer: a document, a JSON text or a problem body. answer() picks
 * the function of the route; those of the four POST routes check the query and the Content-Type
 * before they parse the body as a record. Report and record share make_report(), which runs the
 * report against a printer in memory. A refused request travels as a thrown Refusal or InputError,
 * which answer() turns into a problem. Requests may run at once on one const ServiceSetup; PdfLock
 * decides which PDF work may overlap.
 */
#include "serve/service.h"

#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "affinity/consoles.h"
#include "affinity/errors.h"
#include "affinity/explain.h"
#include "affinity/json_layout.h"
#include "affinity/key_script_console.h"
#include "affinity/profile.h"
#include "affinity/record.h"
#include "affinity/report.h"
#include "affinity/version.h"
#include "printing/memory_job.h"
#include "printing/pdf_job.h"
#include "printing/printing.h"
#include "printing/program_defaults.h"

namespace affinity::serve {
namespace {

using Json = nlohmann::ordered_json;

// One row of the route table. The views point at string literals, which live as long as the
// program.
struct RouteEntry {
  Route route;
  std::string_view path;
  std::string_view method;
};

// One row fewer than kRouteCount, since kUnknown has none; the lookups below fall back to a
// default for it. A new route needs a row here and a case in answer(), which otherwise gives it a
// 404, as it does for /healthz and /metrics.
constexpr std::array<RouteEntry, kRouteCount - 1> kRoutes{{
    {Route::kHealthz, "/healthz", "GET"},
    {Route::kVersion, "/version", "GET"},
    {Route::kReport, "/v1/report", "POST"},
    {Route::kProfile, "/v1/profile", "POST"},
    {Route::kExplain, "/v1/explain", "POST"},
    {Route::kRecord, "/v1/record", "POST"},
    {Route::kMetrics, "/metrics", "GET"},
}};

// The title that problem() puts beside the status. A status without a case still gets a text,
// "Error".
std::string_view status_title(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 415: return "Unsupported Media Type";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast matters: tolower() is undefined for a negative value, which a byte above 127 is where
  // char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Strips blanks and tabs at both ends, the optional white space of header fields. Text of nothing
// else gives an empty string.
std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// A thrown fault of the request, answered as a problem.
struct Refusal {
  // The HTTP status and the sentence shown to the client. This type does not derive from
  // std::exception, so only the handler for it in answer() catches it.
  int status;
  std::string detail;
};

// The query's values by name, each at most once, and only the names the
// route takes.
class Query {
 public:
  // Checks the parameters in the order the request gives them, so the first bad one is reported. A
  // misspelt name is refused rather than ignored, as the client would otherwise get a report that
  // silently lacks what it asked for.
  Query(const Request& request, std::initializer_list<std::string_view> names) {
    for (const auto& [name, value] : request.query) {
      bool known = false;
      for (std::string_view each : names) known = known || each == name;
      if (!known) throw Refusal{400, name + ": no such query parameter of " + request.path};
      for (const auto& [seen, unused] : values_)
        if (seen == name) throw Refusal{400, name + ": given twice"};
      // A name without a value is stored as empty text, not dropped: "?explanation" alone is later
      // refused as neither 1 nor 0.
      values_.emplace_back(name, value.value_or(""));
    }
  }
  std::optional<std::string> get(std::string_view name) const {
    for (const auto& [each, value] : values_)
      if (each == name) return value;
    return std::nullopt;
  }

 private:
  // A plain list searched from the front: unknown and repeated names are refused, so it holds no
  // more entries than the route has names.
  std::vector<std::pair<std::string, std::string>> values_;
};

// A request without a Content-Type passes. Otherwise only the part before the first semicolon
// counts, in any case: "Application/JSON; charset=utf-8" is accepted, "text/plain" gets 415.
void check_json_body(const Request& request) {
  if (!request.content_type) return;
  const std::string type = lower(trimmed(std::string_view(*request.content_type).substr(0, request.content_type->find(';'))));
  if (type != "application/json") {
    throw Refusal{415, "Content-Type " + *request.content_type + ": the body is a record, application/json"};
  }
}

enum class Format { kHtml, kPdf, kRaw, kBook };

Format format_of_name(const std::string& name) {
  if (name == "html") return Format::kHtml;
  if (name == "pdf") return Format::kPdf;
  if (name == "raw") return Format::kRaw;
  if (name == "book") return Format::kBook;
  throw Refusal{400, "format=" + name + ": expected html, pdf, book or raw"};
}

std::optional<Format> format_of_media(const std::string& type) {
  if (type == "text/html" || type == "text/*" || type == "*/*") return Format::kHtml;
  if (type == "application/pdf" || type == "application/*") return Format::kPdf;
  if (type == "application/vnd.affinity.printout") return Format::kRaw;
  if (type == "application/vnd.affinity.book+pdf") return Format::kBook;
  return std::nullopt;
}

constexpr const char* kFormats =
    "text/html, application/pdf, application/vnd.affinity.book+pdf or application/vnd.affinity.printout";

// The format ?format= names, else the one Accept ranks highest (the first
// of equal rank), else the web page.
Format report_format(const Request& request, const Query& query) {
  // The query wins over the header, so a plain link can name a format whatever Accept the browser
  // sends.
  if (const auto name = query.get("format")) return format_of_name(*name);
  if (!request.accept || trimmed(*request.accept).empty()) return Format::kHtml;
  std::optional<Format> best;
  // Starting at 0 with a strict comparison below does two things: a range with q=0 is never
  // chosen, and of equal ranks the first stays. "application/pdf;q=0.5, text/html;q=0.9" takes PDF
  // at 0.5, then the web page at 0.9.
  double best_q = 0;
  std::string_view rest = *request.accept;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view range = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    const std::size_t semi = range.find(';');
    const std::string type = lower(trimmed(range.substr(0, semi)));
    // A range without a q parameter ranks highest, at 1.
    double q = 1;
    if (semi != std::string_view::npos) {
      std::string_view params = range.substr(semi + 1);
      while (!params.empty()) {
        const std::size_t next = params.find(';');
        const std::string param = lower(trimmed(params.substr(0, next)));
        params = next == std::string_view::npos ? std::string_view() : params.substr(next + 1);
        if (param.starts_with("q=")) {
          char* end = nullptr;
          q = std::strtod(param.c_str() + 2, &end);
          // A weight that is empty, has trailing text or lies outside 0 to 1 counts as 0, which
          // drops the range instead of refusing the request.
          if (end == param.c_str() + 2 || *end != '\0' || q < 0 || q > 1) q = 0;
        }
      }
    }
    const std::optional<Format> format = format_of_media(type);
    if (format && q > best_q) {
      best = format;
      best_q = q;
    }
  }
  if (!best) throw Refusal{406, "Accept " + *request.accept + ": the report is given as " + kFormats};
  return *best;
}

// The seconds of midnight UTC on a date MM-DD-YYYY (checked before).
long long midnight_utc(const std::string& date) {
  // Takes fixed positions, MM at 0, DD at 3 and the year from 6, so the date must have been
  // checked. "01-02-1970" gives one day, 86400.
  const int month = std::stoi(date.substr(0, 2));
  const int day = std::stoi(date.substr(3, 2));
  const int year = std::stoi(date.substr(6));
  const std::chrono::sys_days days{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                                   std::chrono::day{static_cast<unsigned>(day)}};
  return std::chrono::duration_cast<std::chrono::seconds>(days.time_since_epoch()).count();
}

// The pages of the report as its print job takes them, into memory.
class MemoryPrinter : public Printer {
 public:
  // Passes each printer call on to the job's own printer. The document is complete only after
  // end_pages(), which finishes the job; document() is to be read after that.
  explicit MemoryPrinter(const printing::PrintRequest& request) : job_(printing::open_memory_job(request)) {}
  void take_brand(const std::shared_ptr<const Brand>& brand) override { job_->printer().take_brand(brand); }
  void send_raw(std::string_view bytes) override { job_->printer().send_raw(bytes); }
  void print_line(std::string_view text, int column) override { job_->printer().print_line(text, column); }
  void form_feed() override { job_->printer().form_feed(); }
  void print(const PrintedLine& line) override { job_->printer().print(line); }
  void end_pages() override { job_->finish(); }
  const std::string& document() const { return job_->document(); }

 private:
  std::unique_ptr<printing::MemoryJob> job_;
};

// A file name of letters, digits and hyphens, from the persons' names.
std::string file_name_part(const std::string& utf8) {
  // Each run of other bytes becomes one hyphen, and none is left at the start or end. In UTF-8
  // "José and Ann" gives "Jos-and-Ann": the two bytes of the accented letter and the blank share a
  // hyphen. If nothing is left, the name is "report".
  std::string out;
  for (const char c : utf8) {
    if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 128) {
      out += c;
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.empty() ? "report" : out;
}

// RFC 8187: the UTF-8 bytes, letters and digits as they are, the rest %XX.
std::string percent_encoded(const std::string& utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 128 && (std::isalnum(byte) || c == '-' || c == '.' || c == '_')) {
      out += c;
    } else {
      // The high four bits give the first digit, the low four the second: a blank, 0x20, becomes
      // %20, and the bytes C3 A9 become %C3%A9.
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

// A 64-bit FNV-1a hash of the whole document as a quoted strong tag, so equal bytes get equal
// tags. It tells versions apart and is no cryptographic digest. The text takes 16 hex digits, two
// quotes and the closing NUL, 19 of the 24 characters.
std::string entity_tag(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  char text[24];
  std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash));
  return text;
}

// Everything one run yields. The report route uses the document and the names, the record route
// only the JSON.
struct ReportMade {
  std::string document;
  std::string record_json;  // the handed-back record
  std::string pair_names;   // UTF-8, "NAME and NAME"
};

// The report of the record in the body, printed as the program prints it for
// the output device "P", with the record's own device kept in the record
// handed back.
ReportMade make_report(const ServiceSetup& setup, const Request& request, const Query& query, Format format,
                       std::shared_ptr<const Brand> brand = nullptr) {
  RecordDocument document = RecordDocument::parse(request.body, "record");
  HandOffRecord& record = document.record();
  // Must be saved before the device is overwritten: it is put back after the run, so the client
  // gets its own setting in the record.
  const std::string device = record.output_device;
  record.output_device = "P";
  RunInputs::Given given;
  given.today = query.get("today");
  given.today_name = "today";
  given.textbase = setup.textbase;
  RunInputs inputs(document, RunInputs::Use::kReport, std::move(given));

  printing::PrintRequest print;
  print.target.format = format == Format::kPdf    ? printing::PrintFormat::kPdf
                        : format == Format::kBook ? printing::PrintFormat::kBook
                        : format == Format::kRaw  ? printing::PrintFormat::kRaw
                                                  : printing::PrintFormat::kHtml;
  const bool page = format == Format::kHtml;
  print.paper = query.get("paper");
  // The options are checked against the format before anything is printed, so a combination that
  // cannot work costs no report run.
  if (print.paper && format == Format::kRaw) throw Refusal{400, "paper=" + *print.paper + ": only PDF pages have a paper size"};
  const std::optional<std::string> explanation = query.get("explanation");
  if (explanation && *explanation != "1" && *explanation != "0")
    throw Refusal{400, "explanation=" + *explanation + ": expected 1 or 0"};
  const bool explained = explanation == "1";
  if (explained && !page && format != Format::kBook)
    throw Refusal{400, "explanation=1: only the web page and the booklet carry the explanation (format=html or book)"};
  if (const auto lang = query.get("lang")) {
    if (format == Format::kRaw) {
      throw Refusal{400, "lang=" + *lang + ": a raw printout has no language; the web page and PDF pages have one "
                         "(format=html, pdf or book)"};
    }
    if (!printing::language_tag(*lang)) throw Refusal{400, "lang=" + *lang + ": not a language tag (such as en, de or pt-BR)"};
    print.lang = *lang;
  }
  print.page_length = inputs.page_length();
  print.top_margin = inputs.top_margin();
  print.date = inputs.today();
  // The explanation's keys as the chapters look them up, without a text
  // base, as the program's page gives them.
  if (explained) {
    RunInputs::Given plain;
    // Uses the day already settled by the first inputs, so that the explanation and the report
    // cannot fall on two different dates.
    plain.today = inputs.today();
    print.explanation =
        std::make_shared<const Explanation>(RunInputs(inputs.document(), RunInputs::Use::kExplanation, std::move(plain)));
  }
  const std::array<std::string, kPersons> names = person_text_names(record);
  const std::string pair_names = cp437_to_utf8(names[0]) + " and " + cp437_to_utf8(names[1]);
  if (format != Format::kRaw) {
    print.pair_names = pair_names;
    print.title = "Affinity: " + pair_names;
  }
  // Without a set creation time the stamp comes from the report's date and not from the clock, so
  // it does not vary between two requests for the same day.
  print.creation_time = setup.creation_time ? *setup.creation_time : midnight_utc(inputs.today());

  // No keys are scripted and nobody is there to press one. A report that asks for one ends in
  // KeyScriptExhausted, which answer() turns into a 500.
  KeyScriptConsole console("");
  std::shared_lock<PdfLock> shared_pdf;
  std::unique_lock<PdfLock> lone_pdf;
  // Plain PDF pages may be made side by side when they share the process font. PDF pages with a
  // brand, or without that sharing, and every booklet run alone. The web page and the raw printout
  // take no lock.
  if (format == Format::kPdf && !brand && printing::pdf_pages_share_process_font()) {
    shared_pdf = std::shared_lock(*setup.pdf_lock);
  } else if (format == Format::kPdf || format == Format::kBook) {
    lone_pdf = std::unique_lock(*setup.pdf_lock);
  }
  // Declared after the locks, and so destroyed before they are released: the job opens, prints and
  // is torn down under the lock.
  MemoryPrinter printer(print);
  ReportOptions options;
  options.console = &console;
  options.printer = &printer;
  // Moved only here, since the choice of lock above still tests whether there is a brand. The
  // inputs are likewise moved last, after their page length, margin and date were read.
  options.brand = std::move(brand);
  Report report(document, std::move(inputs), std::move(options));
  report.run();
  // Must come after the run and before to_json(), or the record handed back would name the device
  // "P".
  record.output_device = device;
  return {printer.document(), document.to_json(), pair_names};
}

Answer json_answer(std::string text) {
  Answer out;
  out.content_type = "application/json";
  out.body = std::move(text);
  return out;
}

// ?brand=NAME: one of the service's brands, by a name that is never a path.
std::shared_ptr<const Brand> chosen_brand(const ServiceSetup& setup, const std::string& name, Format format) {
  // The form of the name is checked before the lookup, so the client learns whether the name is
  // malformed or merely unknown. The shared pointer returned keeps the brand alive for this
  // request even if a reload drops its folder.
  if (!printing::brand_name(name)) {
    throw Refusal{400, "brand=" + name + ": not a brand's name (1 to 64 letters, digits, '-' and '_')"};
  }
  if (!setup.brands) throw Refusal{400, "brand=" + name + ": this service has no brands"};
  const auto found = setup.brands->find(name);
  if (found == setup.brands->end()) throw Refusal{400, "brand=" + name + ": no such brand"};
  if (format == Format::kRaw) throw Refusal{400, "brand=" + name + ": a raw printout carries no brand"};
  return found->second;
}

// Everything that can be refused without reading the record is checked first: query, Content-Type,
// format, brand. Only then is the report made.
Answer report_answer(const ServiceSetup& setup, const Request& request) {
  const Query query(request, {"format", "today", "explanation", "lang", "paper", "brand"});
  check_json_body(request);
  const Format format = report_format(request, query);
  std::shared_ptr<const Brand> brand;
  if (const auto name = query.get("brand")) brand = chosen_brand(setup, *name, format);
  ReportMade made = make_report(setup, request, query, format, std::move(brand));
  Answer out;
  const char* extension = "html";
  switch (format) {
    case Format::kPdf:
      out.content_type = "application/pdf";
      out.format = "pdf";
      extension = "pdf";
      break;
    case Format::kBook:
      out.content_type = "application/vnd.affinity.book+pdf";
      out.format = "book";
      extension = "pdf";
      break;
    case Format::kRaw:
      out.content_type = "application/vnd.affinity.printout";
      out.format = "raw";
      extension = "prn";
      break;
    default:
      out.content_type = "text/html; charset=utf-8";
      out.format = "html";
      break;
  }
  const std::string name = "Affinity " + made.pair_names + "." + extension;
  // Sends the name twice: a plain ASCII one for clients that know only filename, and the full
  // UTF-8 one as filename*, which newer clients prefer.
  out.headers.emplace_back("Content-Disposition", "inline; filename=\"Affinity-" + file_name_part(made.pair_names) +
                                                      "." + extension + "\"; filename*=UTF-8''" + percent_encoded(name));
  out.headers.emplace_back("ETag", entity_tag(made.document));
  // The body is moved, so the tag above has to be computed first.
  out.body = std::move(made.document);
  return out;
}

// Runs the whole report for its effect on the record and drops the printout. The raw format is
// chosen because it takes no PDF lock. Only "today" is accepted, so make_report() finds none of
// its other options set.
Answer record_answer(const ServiceSetup& setup, const Request& request) {
  const Query query(request, {"today"});
  check_json_body(request);
  return json_answer(make_report(setup, request, query, Format::kRaw).record_json);
}

Answer profile_answer(const Request& request) {
  const Query query(request, {"today"});
  check_json_body(request);
  // The date is settled before the body is parsed, so a wrong date is reported ahead of a wrong
  // record.
  const std::string today = run_date(query.get("today"), "today");
  const RecordDocument document = RecordDocument::parse(request.body, "record");
  return json_answer(profile_json(compute_profile(document.record(), today), JsonLayout::kReadable) + "\n");
}

Answer explain_answer(const ServiceSetup& setup, const Request& request) {
  const Query query(request, {"today"});
  check_json_body(request);
  // Unlike the explanation inside a report, this one is given the text base.
  RunInputs::Given given;
  given.today = run_date(query.get("today"), "today");
  given.textbase = setup.textbase;
  const RecordDocument document = RecordDocument::parse(request.body, "record");
  const Explanation explanation(RunInputs(document, RunInputs::Use::kExplanation, std::move(given)));
  return json_answer(explanation_json(explanation, JsonLayout::kReadable) + "\n");
}

// A message with the server's text base folder named by its last part
// alone: an answer never shows the server's paths.
std::string without_paths(const ServiceSetup& setup, std::string message) {
  if (!setup.textbase) return message;
  const std::string dir = setup.textbase->dir().string();
  if (dir.empty()) return message;
  const std::string shown = setup.textbase->dir().filename().string();
  // The search goes on behind the inserted name. With a relative folder "texts" the last part is
  // "texts" as well, and searching again from the same place would never end.
  // "/srv/texts/WORDS.TXT" becomes "texts/WORDS.TXT".
  for (std::size_t at = message.find(dir); at != std::string::npos; at = message.find(dir, at + shown.size()))
    message.replace(at, dir.size(), shown);
  return message;
}

}  // namespace

// A reader-writer lock that prefers writers: once a booklet or branded PDF waits, new plain PDFs
// queue behind it, so a steady stream of them cannot hold it off for good. The price is that a
// thread must not take the shared side twice, as it could then wait for itself. std::shared_mutex
// offers no such choice. The member names are those that std::unique_lock and std::shared_lock
// call.
PdfLock::PdfLock() {
  pthread_rwlockattr_t kind;
  pthread_rwlockattr_init(&kind);
  pthread_rwlockattr_setkind_np(&kind, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
  pthread_rwlock_init(&lock_, &kind);
  pthread_rwlockattr_destroy(&kind);
}

PdfLock::~PdfLock() { pthread_rwlock_destroy(&lock_); }
void PdfLock::lock() { pthread_rwlock_wrlock(&lock_); }
void PdfLock::unlock() { pthread_rwlock_unlock(&lock_); }
void PdfLock::lock_shared() { pthread_rwlock_rdlock(&lock_); }
void PdfLock::unlock_shared() { pthread_rwlock_unlock(&lock_); }

// Compares the whole path, so "/version/" with a trailing slash is kUnknown.
Route route_of(std::string_view path) {
  for (const RouteEntry& entry : kRoutes)
    if (entry.path == path) return entry.route;
  return Route::kUnknown;
}

// Gives a fixed text per route and "other" for an unknown one, so the number of labels stays
// bounded whatever paths clients send.
std::string_view route_label(Route route) {
  for (const RouteEntry& entry : kRoutes)
    if (entry.route == route) return entry.path;
  return "other";
}

// The one method of the route, or an empty view for an unknown one; a caller has to test for that
// before naming it to a client.
std::string_view route_method(Route route) {
  for (const RouteEntry& entry : kRoutes)
    if (entry.route == route) return entry.method;
  return {};
}

Answer problem(int status, std::string_view detail) {
  Json body;
  body["type"] = "about:blank";
  body["title"] = status_title(status);
  body["status"] = status;
  body["detail"] = detail;
  Answer out;
  out.status = status;
  out.content_type = "application/problem+json";
  // The detail may repeat bytes the client sent. With the replace handler, invalid UTF-8 becomes
  // U+FFFD, where the default would throw; answer() calls this from its catch handlers, so such an
  // exception would leave it.
  out.body = body.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  return out;
}

// Runs the route and turns its standard exceptions and refusals into problems. It does not compare
// the request's method with the route's.
Answer answer(const ServiceSetup& setup, Route route, const Request& request) {
  try {
    switch (route) {
      case Route::kVersion: {
        Answer out;
        out.content_type = "text/plain; charset=utf-8";
        out.body = std::string("affinity ") + version() + "\n";
        return out;
      }
      case Route::kReport: return report_answer(setup, request);
      case Route::kProfile: return profile_answer(request);
      case Route::kExplain: return explain_answer(setup, request);
      case Route::kRecord: return record_answer(setup, request);
      default: return problem(404, request.path + ": no such resource");
    }
  } catch (const Refusal& refusal) {
    return problem(refusal.status, refusal.detail);
  } catch (const InputError& e) {
    // This message goes to the client in full, as it tells what is wrong with the input, apart
    // from the folder's path.
    return problem(400, without_paths(setup, e.what()));
  } catch (const KeyScriptExhausted&) {
    return problem(500, "the report waited for a key");
  } catch (const std::exception&) {
    // The cause is not passed on: the client gets a fixed sentence. This handler has to stay last,
    // since it would also catch the more specific standard exceptions.
    return problem(500, "the report could not be made");
  }
}

}  // namespace affinity::serve
