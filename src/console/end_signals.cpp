#include "console/end_signals.h"

#include <string>

namespace affinity::console {
namespace {

// The signal that asked the run to end, 0 while none has. A signal handler can
// reach nothing but a static object of type sig_atomic_t, so this is the one
// piece of static mutable state; the handler only sets it.
volatile std::sig_atomic_t g_pending_signal = 0;

void note_end_signal(int signal_number) { g_pending_signal = signal_number; }

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

EndSignalGuard::EndSignalGuard() {
  struct sigaction action {};
  action.sa_handler = note_end_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read or write returns
  struct sigaction current {};
  sigaction(SIGINT, nullptr, &current);
  if (current.sa_handler != note_end_signal) g_pending_signal = 0;  // the outermost guard
  for (int i = 0; i < 3; ++i) sigaction(kEndSignals[i], &action, &saved_[i]);
}

EndSignalGuard::~EndSignalGuard() {
  for (int i = 0; i < 3; ++i) sigaction(kEndSignals[i], &saved_[i], nullptr);
}

int pending_end_signal() { return g_pending_signal; }

void forget_end_signal() { g_pending_signal = 0; }

void stop_on_end_signal() {
  if (const int signal_number = g_pending_signal) throw Interrupted(signal_number);
}

}  // namespace affinity::console
