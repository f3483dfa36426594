/*
 * Turns the command line into a ServerSetup, starts the HTTP server and then spends the main
 * thread waiting for signals. main() tunes the allocator and calls run_program(), which lets CLI11
 * fill the arguments and hands them to serve(). serve() settles the socket or address, loads the
 * folders and creates the server; its sigwait loop then either swaps in a new ServiceSetup on
 * SIGHUP or drains and leaves. Faults travel up as exceptions: an InputError ends in exit status
 * 2, another standard exception in 1.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <csignal>
#include <signal.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

#include <CLI/CLI.hpp>

#include "affinity/errors.h"
#include "affinity/run_inputs.h"
#include "affinity/version.h"
#include "printing/brands.h"
#include "printing/program_defaults.h"
#include "serve/http_server.h"

// affinity-serve (`affinity serve`): the report service. One process loads
// the text base once and answers reports over HTTP/1.1 until SIGTERM or
// SIGINT, which it ends by finishing the requests it is answering.
namespace affinity::serve {
namespace {

// What the options fill in. The initial values are the defaults that the help text captures, so
// changing one here changes both. A thread count of 0 means that none was given; serve() then
// takes the processor count. The drain timeout is in seconds.
struct ServeArguments {
  std::string listen = "127.0.0.1:8080";
  std::string textbase_dir;
  std::optional<std::string> brand_dir;
  unsigned threads = 0;
  ServerLimits limits;
  unsigned drain_timeout = 10;
};

// Sends the text and its newline in a single write() to standard error, past the stdio buffers, so
// a line is not held back in memory. The result is dropped on purpose: a log line that cannot be
// written must not stop the service.
void say(const std::string& line) {
  const std::string text = line + "\n";
  const ssize_t unused = ::write(STDERR_FILENO, text.data(), text.size());
  (void)unused;
}

// ADDR:PORT, ADDR an IPv4 address or an IPv6 one in brackets.
sockaddr_storage listen_address(const std::string& text) {
  // Zeroed, so the fields that are not set below (scope, flow label, padding) are 0.
  // sockaddr_storage is large and aligned enough for both families, and the family field tells the
  // reader which one it holds.
  sockaddr_storage out{};
  // The last colon splits, since an IPv6 address has colons of its own: "[::1]:8080" gives the
  // host "[::1]" and the port "8080".
  const std::size_t colon = text.rfind(':');
  const auto refuse = [&text] {
    return InputError("--listen " + text + ": expected ADDRESS:PORT, such as 127.0.0.1:8080 or [::1]:8080");
  };
  if (colon == std::string::npos || colon + 1 == text.size()) throw refuse();
  std::string host = text.substr(0, colon);
  const std::string port_text = text.substr(colon + 1);
  char* end = nullptr;
  const unsigned long port = std::strtoul(port_text.c_str(), &end, 10);
  // strtoul alone would take a leading blank or sign, so "+80" is refused by the digit check. A
  // number too large for it comes back as ULONG_MAX and fails the 65535 bound. Port 0 passes: the
  // kernel then picks a free one.
  if (*end != '\0' || port > 65535 || port_text.find_first_not_of("0123456789") != std::string::npos) throw refuse();
  // Only a bracketed host is read as IPv6. "::1:8080" splits into "::1" and "8080", goes on to the
  // IPv4 branch and is refused there.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&out);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &v6->sin6_addr) != 1) throw refuse();
    return out;
  }
  // inet_pton reads numeric addresses and looks up no names, so this one name is mapped by hand;
  // another host name is refused.
  if (host == "localhost") host = "127.0.0.1";
  auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
  v4->sin_family = AF_INET;
  v4->sin_port = htons(static_cast<std::uint16_t>(port));
  if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) != 1) throw refuse();
  return out;
}

// A listening socket handed over by the service manager (LISTEN_FDS), or -1.
int activated_socket() {
  const char* pid = std::getenv("LISTEN_PID");
  const char* fds = std::getenv("LISTEN_FDS");
  // The variables are inherited by child processes, so LISTEN_PID must name this very process;
  // otherwise the descriptors were meant for another one and --listen applies.
  if (pid == nullptr || fds == nullptr || std::strtol(pid, nullptr, 10) != ::getpid()) return -1;
  if (std::strcmp(fds, "1") != 0) throw InputError(std::string("LISTEN_FDS ") + fds + ": one listening socket is taken");
  // By the socket activation protocol the descriptors handed over start at 3, right after standard
  // error; with exactly one, it is this one.
  return 3;
}

// Used at the start and again at each SIGHUP, so a reload resolves and checks the folder just as
// the start did. A folder that fails throws.
std::shared_ptr<const TextBaseFolder> load_textbase(const std::string& given) {
  return TextBaseFolder::load(printing::textbase_dir_or_own(given));
}

// The brands of --brand-dir, by name; nothing without it.
std::shared_ptr<const printing::BrandFolder> load_brands(const std::optional<std::string>& dir) {
  if (!dir) return nullptr;
  return std::make_shared<const printing::BrandFolder>(printing::load_brand_folder(*dir));
}

std::string brands_text(const printing::BrandFolder& brands) {
  return std::to_string(brands.size()) + (brands.size() == 1 ? " brand" : " brands");
}

// Runs the service until an end signal and gives the exit status: 0 when every request was
// finished, 1 when the drain timeout cut some. Throws before the server listens if the address, a
// folder or the handed-over socket is refused.
int serve(const ServeArguments& arguments) {
  ServerSetup setup;
  setup.listen_fd = activated_socket();
  if (setup.listen_fd < 0) setup.address = listen_address(arguments.listen);
  // hardware_concurrency() may give 0 when the count is unknown; the max keeps at least one
  // thread.
  setup.threads = arguments.threads > 0 ? arguments.threads : std::max(1U, std::thread::hardware_concurrency());
  setup.limits = arguments.limits;
  setup.service.creation_time = printing::source_date_epoch();
  setup.service.textbase = load_textbase(arguments.textbase_dir);
  setup.service.brands = load_brands(arguments.brand_dir);
  const std::string brands =
      setup.service.brands ? ", brands " + *arguments.brand_dir + " (" + brands_text(*setup.service.brands) + ")" : "";
  // These copies are made because setup is moved into the server below; the start message and each
  // reload still need them.
  const std::filesystem::path textbase = setup.service.textbase->dir();
  const std::size_t files = setup.service.textbase->files_read().size();
  const unsigned threads = setup.threads;
  const std::optional<long long> creation_time = setup.service.creation_time;
  // A reload must hand on this same lock. Requests begun before the reload keep the old setup, and
  // with a lock of its own the new setup would let their PDF work run beside that of new requests.
  const std::shared_ptr<PdfLock> pdf_lock = setup.service.pdf_lock;

  // The end signals and SIGHUP are taken by this thread alone, in sigwait
  // below; every thread the server starts inherits the mask.
  // What serves: SIGHUP replaces each folder that loads, and keeps each that
  // does not.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // A write to a connection the client has closed then fails with EPIPE instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  // The folders now serving, kept so that the next reload can fall back on them one by one.
  std::shared_ptr<const TextBaseFolder> textbase_in_use = setup.service.textbase;
  std::shared_ptr<const printing::BrandFolder> brands_in_use = setup.service.brands;
  HttpServer server(std::move(setup));
  say("listening on " + server.address() + ", text base " + textbase.string() + " (" + std::to_string(files) +
      " files)" + brands + ", " + std::to_string(threads) + (threads == 1 ? " thread" : " threads"));
  for (;;) {
    int signal_number = 0;
    // The signals are blocked, so one that arrives during a reload stays pending and is taken on
    // the next round. Several SIGHUPs pending together count as one.
    if (sigwait(&signals, &signal_number) != 0) continue;
    if (signal_number == SIGHUP) {
      ServiceSetup next;
      next.creation_time = creation_time;
      next.pdf_lock = pdf_lock;
      // Starts from the folders in use. A load that throws leaves its pointer untouched, so a
      // broken text base does not keep a good brand folder from being replaced, nor the other way
      // round.
      next.textbase = textbase_in_use;
      next.brands = brands_in_use;
      try {
        next.textbase = load_textbase(arguments.textbase_dir);
        say("reloaded the text base " + textbase.string());
      } catch (const std::exception& e) {
        say(std::string("reload refused, the text base in use stays: ") + e.what());
      }
      if (arguments.brand_dir) {
        try {
          next.brands = load_brands(arguments.brand_dir);
          say("reloaded the brand folder " + *arguments.brand_dir + " (" + brands_text(*next.brands) + ")");
        } catch (const std::exception& e) {
          say(std::string("reload refused, the brand folder in use stays: ") + e.what());
        }
      }
      // Taken before the move below empties next. The old folders are freed when the last shared
      // pointer to them goes.
      textbase_in_use = next.textbase;
      brands_in_use = next.brands;
      server.replace_service(std::move(next));
      continue;
    }
    say(std::string("stopping (") + (signal_number == SIGTERM ? "SIGTERM" : "SIGINT") +
        "): finishing the requests being answered");
    // This blocks the signal loop, so a second SIGTERM does not shorten the wait. A timeout of 0
    // waits for nothing.
    const int left = server.drain(std::chrono::seconds(arguments.drain_timeout));
    if (left > 0) {
      say("stopped with " + std::to_string(left) + " requests unfinished after " +
          std::to_string(arguments.drain_timeout) + " s");
      return 1;
    }
    say("stopped");
    return 0;
  }
}

// Reads the options and maps each outcome to an exit status: 0 for help, version or a full drain,
// 2 for a wrong command line or input, 1 for another failure or a cut drain.
int run_program(int argc, char** argv) {
  ServeArguments arguments;
  ServerLimits& limits = arguments.limits;
  CLI::App app{"affinity serve: the report as a service over HTTP/1.1 (docs/serve.md)", "affinity serve"};
  app.set_version_flag("--version", std::string("affinity ") + version());
  app.add_option("--listen", arguments.listen, "the address and port to listen on (port 0: any free port)")
      ->type_name("ADDR:PORT")
      ->capture_default_str();
  app.add_option("--textbase", arguments.textbase_dir,
                 "folder with the seven text bases and WORDS.TXT, loaded once (default: the install's)")
      ->type_name("DIR");
  app.add_option("--brand-dir", arguments.brand_dir,
                 "folder of brand files, NAME.json each (docs/brand.md), loaded once; ?brand=NAME picks one "
                 "(default: none)")
      ->type_name("DIR");
  // No default is captured here, as the stored 0 would contradict the help text. The range applies
  // only to a given value, so --threads 0 is refused.
  app.add_option("--threads", arguments.threads, "threads answering requests (default: one per processor)")
      ->type_name("N")
      ->check(CLI::Range(1U, 1024U));
  // Accepts 1 byte up to 64 MiB (64 << 20 = 67108864).
  app.add_option("--max-body", limits.max_body, "the largest request body, in bytes; beyond: 413")
      ->type_name("BYTES")
      ->capture_default_str()
      ->check(CLI::Range(static_cast<std::size_t>(1), static_cast<std::size_t>(64) << 20));
  app.add_option("--max-header", limits.max_header, "the largest request line and headers, in bytes; beyond: 431")
      ->type_name("BYTES")
      ->capture_default_str()
      ->check(CLI::Range(static_cast<std::size_t>(1024), static_cast<std::size_t>(1) << 20));
  app.add_option("--max-connections", limits.max_connections, "open connections at most")
      ->type_name("N")
      ->capture_default_str()
      ->check(CLI::Range(1U, 1000000U));
  app.add_option("--max-connections-per-ip", limits.max_connections_per_ip,
                 "open connections from one address at most (0: no limit, as behind a proxy)")
      ->type_name("N")
      ->capture_default_str();
  app.add_option("--max-in-flight", limits.max_in_flight,
                 "requests answered at once; beyond: 503 at once, never a queue")
      ->type_name("N")
      ->capture_default_str()
      ->check(CLI::Range(1U, 1000000U));
  app.add_option("--idle-timeout", limits.idle_timeout, "seconds a connection may send nothing before it is closed")
      ->type_name("SECONDS")
      ->capture_default_str()
      ->check(CLI::Range(1U, 3600U));
  // Unlike the idle timeout, this one may be 0, which switches it off.
  app.add_option("--read-timeout", limits.read_timeout,
                 "seconds to send one whole request, from the connection's opening or the last answer "
                 "(slow clients; 0: none)")
      ->type_name("SECONDS")
      ->capture_default_str()
      ->check(CLI::Range(0U, 3600U));
  app.add_option("--requests-per-connection", limits.requests_per_connection,
                 "requests on one connection; the last answer closes it")
      ->type_name("N")
      ->capture_default_str()
      ->check(CLI::Range(1U, 1000000000U));
  app.add_option("--drain-timeout", arguments.drain_timeout,
                 "seconds SIGTERM and SIGINT wait for the requests being answered")
      ->type_name("SECONDS")
      ->capture_default_str()
      ->check(CLI::Range(0U, 3600U));
  app.footer(
      "Routes: GET /healthz, GET /version, POST /v1/report (?format=html|pdf|raw, ?today=MM-DD-YYYY,\n"
      "?explanation=1, ?lang=TAG, ?paper=NAME, ?brand=NAME), POST /v1/profile, POST /v1/explain,\n"
      "POST /v1/record, GET /metrics. SIGTERM, SIGINT: stop accepting, finish the requests, exit 0.\n"
      "SIGHUP: load the text base and the brand folder again (a folder that fails its check is refused\n"
      "and the old one serves on).");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    std::ostringstream out;
    std::ostringstream err;
    // CLI11 reports --help and --version as exceptions too, with status 0. Their text goes to
    // standard output; a real error goes on below.
    const int status = app.exit(e, out, err);
    if (status == 0) {
      std::fwrite(out.str().data(), 1, out.str().size(), stdout);
      return 0;
    }
    std::string message = err.str();
    while (!message.empty() && message.back() == '\n') message.pop_back();
    // Only the first line of the parser's message is kept. Without a newline find() gives npos and
    // substr() takes the whole text.
    const std::size_t line = message.find('\n');
    say("affinity: " + message.substr(0, line) + " (see 'affinity serve --help')");
    return 2;
  }
  try {
    // The InputError handler must stand before the general one, or wrong input would end with
    // status 1.
    return serve(arguments);
  } catch (const InputError& e) {
    say(std::string("affinity: ") + e.what());
    return 2;
  } catch (const std::exception& e) {
    say(std::string("affinity: ") + e.what());
    return 1;
  }
}

}  // namespace
}  // namespace affinity::serve

int main(int argc, char** argv) {
  // Every request makes and frees its document on a thread of the pool: left
  // at glibc's default, each thread's heap gives its top back to the kernel as
  // the document is freed and faults the pages in again for the next one. A
  // long-running server keeps up to 64 MiB of each heap's free top instead.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  return affinity::serve::run_program(argc, argv);
}
