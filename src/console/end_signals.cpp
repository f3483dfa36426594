#include "console/end_signals.h"

#include <atomic>
#include <mutex>
#include <string>

namespace affinity::console {
namespace {

// The signal that asked the run to end, 0 while none has. Signal handlers are
// one per process, and a handler can reach nothing but a static lock-free
// atomic, so this and the guards' count below are the module's only static
// mutable state; the handler only sets it.
std::atomic<int> g_pending_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free atomic");

void note_end_signal(int signal_number) { g_pending_signal.store(signal_number, std::memory_order_relaxed); }

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The guards in place in the whole process (runs on several threads each
// have one): the first installs the handler and forgets any signal noted
// before, the last puts back the handlers that were there before the first.
struct Guards {
  std::mutex mutex;
  int count = 0;
  struct sigaction saved[3];
};

Guards& guards() {
  static Guards all;
  return all;
}

}  // namespace

EndSignalGuard::EndSignalGuard() {
  Guards& all = guards();
  const std::lock_guard lock(all.mutex);
  if (all.count++ > 0) return;  // an outer guard, or another thread's run, has the handler in
  g_pending_signal.store(0, std::memory_order_relaxed);
  struct sigaction action {};
  action.sa_handler = note_end_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read or write returns
  for (int i = 0; i < 3; ++i) sigaction(kEndSignals[i], &action, &all.saved[i]);
}

EndSignalGuard::~EndSignalGuard() {
  Guards& all = guards();
  const std::lock_guard lock(all.mutex);
  if (--all.count > 0) return;
  for (int i = 0; i < 3; ++i) sigaction(kEndSignals[i], &all.saved[i], nullptr);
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
