/*
 * Checks which signals end a run under an EndSignalGuard and which stay with the caller. Both
 * tests first set a known disposition, then build the guard in an inner block, so that it finds
 * that disposition in place and is gone again before the cleanup. A signal that ends the run
 * surfaces as Interrupted, thrown by stop_on_end_signal() or out of a write to a pipe without
 * reader.
 */
#include "console/end_signals.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "affinity/errors.h"
#include "console/output_file.h"

namespace affinity::console {
namespace {

// The disposition of a signal as the process has it.
void (*disposition(int signal_number))(int) {
  struct sigaction action {};
  // A null new action makes this a query: the disposition is read and left as it is.
  sigaction(signal_number, nullptr, &action);
  return action.sa_handler;
}

void (*set_disposition(int signal_number, void (*handler)(int)))(int) {
  struct sigaction action {};
  struct sigaction before {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, &before);
  return before.sa_handler;
}

// Returns at once, so raise() comes back to the test; its address tells it from SIG_DFL and
// SIG_IGN.
void callers_handler(int) {}

TEST(EndSignalGuard, EndsTheRunAtEverySignalThatWouldEndTheProcessAndLeavesTheCallersOwn) {
  struct Case {
    const char* name;
    int signal_number;
    void (*before)(int);  // the process's disposition when the run starts
    bool ends_the_run;
  };
  const Case kCases[] = {
      {"SIGTERM", SIGTERM, SIG_DFL, true},
      {"SIGINT, ignored by the caller, ends the run all the same", SIGINT, SIG_IGN, true},
      {"SIGQUIT", SIGQUIT, SIG_DFL, true},
      {"SIGUSR1", SIGUSR1, SIG_DFL, true},
      {"SIGPIPE", SIGPIPE, SIG_DFL, true},
      {"SIGALRM", SIGALRM, SIG_DFL, true},
      {"SIGXCPU", SIGXCPU, SIG_DFL, true},
      {"a real-time signal", SIGRTMIN + 3, SIG_DFL, true},
      {"SIGPIPE ignored by the caller", SIGPIPE, SIG_IGN, false},
      {"SIGUSR2 handled by the caller", SIGUSR2, callers_handler, false},
      {"SIGXFSZ: ignored, a write past the limit fails with EFBIG", SIGXFSZ, SIG_DFL, false},
  };
  for (const Case& c : kCases) {
    void (*const outside)(int) = set_disposition(c.signal_number, c.before);
    {
      const EndSignalGuard guard;
      // raise() returns only after a handler has run, so the result can be read on the next line.
      std::raise(c.signal_number);
      EXPECT_EQ(c.ends_the_run ? c.signal_number : 0, pending_end_signal()) << c.name;
      if (c.ends_the_run) {
        EXPECT_THROW(stop_on_end_signal(), Interrupted) << c.name;
      } else {
        // SIGXFSZ goes from SIG_DFL to SIG_IGN under the guard; SIGUSR2 keeps callers_handler.
        EXPECT_EQ(c.before == SIG_DFL ? SIG_IGN : c.before, disposition(c.signal_number)) << c.name;
      }
    }
    // The process has its own disposition back.
    EXPECT_EQ(c.before, disposition(c.signal_number)) << c.name;
    set_disposition(c.signal_number, outside);
    // Keeps this case's signal out of the next one, which may expect 0.
    forget_end_signal();
  }
}

TEST(EndSignalGuard, AReaderThatLeavesEndsTheRunBySigpipeUnlessTheProcessIgnoresIt) {
  for (void (*const before)(int) : {SIG_DFL, SIG_IGN}) {
    const bool ignored = before == SIG_IGN;
    void (*const outside)(int) = set_disposition(SIGPIPE, before);
    int ends[2];
    ASSERT_EQ(0, ::pipe(ends));
    {
      const EndSignalGuard guard;
      OutputFile file =
          OutputFile::open("/proc/self/fd/" + std::to_string(ends[1]), 0, "printer").or_throw<RunError>();
      ::close(ends[0]);
      if (ignored) {
        EXPECT_EQ(EPIPE, file.write_all("bytes"));
      } else {
        try {
          static_cast<void>(file.write_all("bytes"));
          ADD_FAILURE() << "the write to a pipe without reader went on";
        } catch (const Interrupted& e) {
          EXPECT_EQ(SIGPIPE, e.signal_number());
        }
      }
    }
    ::close(ends[1]);
    set_disposition(SIGPIPE, outside);
    forget_end_signal();
  }
}

}  // namespace
}  // namespace affinity::console
