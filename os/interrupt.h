// Ctrl-C, SIGTERM and SIGHUP during long work: the handler only records the
// signal, the job's stop request, and the job, seeing it, stops and lets its
// output files clean up after themselves, so no half-written file is ever
// left under its final name or its temporary one. The command then ends
// with 128 + the signal's number, as a shell reports a program the signal
// ended.
//
// On Windows the console's Ctrl+C, Ctrl+Break and closing (and the user's
// logging off or the system's shutting down) stop the job instead, each
// reported as the C runtime's signal for it: SIGINT, SIGBREAK and SIGTERM.
#pragma once

#include <array>
#include <atomic>
#include <csignal>

namespace kesto::os {

class InterruptScope {
 public:
#ifdef _WIN32
  // Ctrl+C, Ctrl+Break, and the console closing or the session ending.
  static constexpr std::array<int, 3> Signals = {SIGINT, SIGBREAK, SIGTERM};
#else
  // The signals that stop a job: Ctrl-C, a polite end (kill, shutdown) and
  // the closing of the terminal.
  static constexpr std::array<int, 3> Signals = {SIGINT, SIGTERM, SIGHUP};
#endif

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
#ifndef _WIN32
  std::array<struct sigaction, Signals.size()> previous_{};
#endif
};

#ifdef _WIN32
// The exit status of a command that the console stopped, whichever way:
// STATUS_CONTROL_C_EXIT (0xC000013A), the code Windows itself gives a
// console program that Ctrl+C, Ctrl+Break or closing the console ended, and
// what cmd.exe and PowerShell know as "stopped by the user".
constexpr int InterruptedStatus(int) { return static_cast<int>(0xC000013AU); }
#else
// The exit status of a command that signal stopped: 128 + its number.
constexpr int InterruptedStatus(int signal) { return 128 + signal; }
#endif

}  // namespace kesto::os
