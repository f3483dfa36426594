#include "console/end_signals.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace affinity::console {
namespace {

// The signal that asked the run to end, 0 while none has. Signal handlers are
// one per process, and a handler can reach nothing but a static lock-free
// atomic, so this and the guards' count below are the module's only static
// mutable state; the handler only sets it.
std::atomic<int> g_pending_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free atomic");

void note_end_signal(int signal_number) { g_pending_signal.store(signal_number, std::memory_order_relaxed); }

// Noted whatever the process did with them before.
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The other signals sent from outside whose default action ends the process
// (without giving the terminal back or cutting the printout): noted only
// where they still have that default, so that one the process ignores (SIGPIPE
// in the program) or handles itself stays its own. The signals of a fault in
// the process itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS,
// SIGTRAP) are not among them: the run cannot go on after one.
std::vector<int> default_ending_signals() {
  std::vector<int> signals = {SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF};
#ifdef SIGPOLL
  signals.push_back(SIGPOLL);
#endif
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
  for (int real_time = SIGRTMIN; real_time <= SIGRTMAX; ++real_time) signals.push_back(real_time);
  return signals;
}

// The guards in place in the whole process (runs on several threads each
// have one): the first installs the handler and forgets any signal noted
// before, the last puts back the handlers that were there before the first.
struct Guards {
  std::mutex mutex;
  int count = 0;
  struct Saved {
    int signal_number;
    struct sigaction action;
  };
  std::vector<Saved> saved;  // what the first guard changed, to put back
};

Guards& guards() {
  static Guards all;
  return all;
}

bool has_default_action(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

}  // namespace

EndSignalGuard::EndSignalGuard() {
  Guards& all = guards();
  const std::lock_guard lock(all.mutex);
  if (all.count++ > 0) return;  // an outer guard, or another thread's run, has the handler in
  g_pending_signal.store(0, std::memory_order_relaxed);
  struct sigaction noting {};
  noting.sa_handler = note_end_signal;
  sigemptyset(&noting.sa_mask);
  noting.sa_flags = 0;  // no SA_RESTART: a blocked read or write returns
  all.saved.clear();
  const auto change = [&all](int signal_number, const struct sigaction& action) {
    Guards::Saved saved{signal_number, {}};
    if (sigaction(signal_number, &action, &saved.action) == 0) all.saved.push_back(saved);
  };
  for (const int signal_number : kEndSignals) change(signal_number, noting);
  for (const int signal_number : default_ending_signals()) {
    struct sigaction before {};
    if (sigaction(signal_number, nullptr, &before) == 0 && has_default_action(before)) change(signal_number, noting);
  }
  // A file size limit (ulimit -f) would end the process at the write that
  // passes it; ignored, the write fails with EFBIG, a write error as any
  // other: the printout is cut, a temporary removed, and the run says why.
  struct sigaction before {};
  if (sigaction(SIGXFSZ, nullptr, &before) == 0 && has_default_action(before)) {
    struct sigaction ignoring {};
    ignoring.sa_handler = SIG_IGN;
    sigemptyset(&ignoring.sa_mask);
    change(SIGXFSZ, ignoring);
  }
}

EndSignalGuard::~EndSignalGuard() {
  Guards& all = guards();
  const std::lock_guard lock(all.mutex);
  if (--all.count > 0) return;
  for (const Guards::Saved& saved : all.saved) sigaction(saved.signal_number, &saved.action, nullptr);
  all.saved.clear();
}

int pending_end_signal() { return g_pending_signal.load(std::memory_order_relaxed); }

void forget_end_signal() {
  // Nothing noted, as nearly always: nothing to forget, and runs on many
  // threads do not all take the one lock at their start.
  if (g_pending_signal.load(std::memory_order_relaxed) == 0) return;
  // While a guard is in (another thread's run), what it noted is that run's.
  Guards& all = guards();
  const std::lock_guard lock(all.mutex);
  if (all.count == 0) g_pending_signal.store(0, std::memory_order_relaxed);
}

void stop_on_end_signal() {
  if (const int signal_number = pending_end_signal()) throw Interrupted(signal_number);
}

}  // namespace affinity::console
