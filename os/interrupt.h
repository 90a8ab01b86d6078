// Ctrl-C, SIGTERM and SIGHUP during long work: the handler only records the
// signal, the job's stop request, and the job, seeing it, stops and lets its
// output files clean up after themselves, so no half-written file is ever
// left under its final name or its temporary one. The command then ends
// with 128 + the signal's number, as a shell reports a program the signal
// ended.
#pragma once

#include <array>
#include <atomic>
#include <csignal>

namespace kesto::os {

class InterruptScope {
 public:
  // The signals that stop a job: Ctrl-C, a polite end (kill, shutdown) and
  // the closing of the terminal.
  static constexpr std::array<int, 3> Signals = {SIGINT, SIGTERM, SIGHUP};

  // Catches the signals while the scope lives.
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

  // The flag the signals raise, for a job's JobControl::Cancel: true once
  // one of them arrived.
  const std::atomic<bool>& Flag() const;

  // The first signal that arrived, or 0.
  int Signal() const;

 private:
  std::array<struct sigaction, Signals.size()> previous_{};
};

// The exit status of a command that signal stopped: 128 + its number.
constexpr int InterruptedStatus(int signal) { return 128 + signal; }

}  // namespace kesto::os
