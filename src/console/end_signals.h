#pragma once

#include <csignal>
#include <stdexcept>

#include "affinity/errors.h"

// The signals that end a run: SIGINT (Ctrl+C), SIGTERM and SIGHUP, and every
// other signal sent from outside whose default action would end the process
// (SIGQUIT, Ctrl+\; SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE, SIGXCPU, SIGVTALRM,
// SIGPROF, SIGPOLL, SIGPWR, the real-time signals) where the process left it
// at that default. While a guard is in place their handler only notes them;
// the run acts on a noted signal at its next key wait, stop-key poll, blocked
// or interrupted write, or line of page padding: it unwinds, so the terminal
// is restored, the printout cut and the record left untouched, and the
// program exits with 128 + the signal's number. SIGXFSZ, where at its
// default, is ignored meanwhile: a write past the file size limit fails with
// EFBIG, as a write error.
namespace affinity::console {

// An end signal arrived while the report ran (affinity/errors.h).
using Interrupted = affinity::Interrupted;

// Installs the noting handler for the end signals, without SA_RESTART so that
// a system call blocked in the kernel (a write to a pipe that nobody reads)
// returns; the last guard out puts back the handlers that were there before
// the first. Guards nest and overlap, in one thread (the terminal's inside the
// run's) and across threads (runs side by side): all share the one handler,
// and a signal noted ends every run that has a guard in.
class EndSignalGuard {
 public:
  EndSignalGuard();
  ~EndSignalGuard();
  EndSignalGuard(const EndSignalGuard&) = delete;
  EndSignalGuard& operator=(const EndSignalGuard&) = delete;
};

// The end signal noted since the outermost guard went in, or 0.
int pending_end_signal();

// Forgets a signal that an earlier guard noted, for a run that puts in no
// guard of its own (the outermost guard forgets it as it goes in).
void forget_end_signal();

// Throws Interrupted when an end signal has been noted. The signal stays
// noted, so that a write on the way out that blocks gives up at once.
void stop_on_end_signal();

}  // namespace affinity::console
