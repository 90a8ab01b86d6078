// Ctrl-C during long work: the handler only raises a flag, the job's stop
// request, and the job, seeing it, stops and lets its output files clean
// up after themselves, so no half-written file is ever left under its
// final name.
#pragma once

#include <atomic>
#include <csignal>

namespace kesto::tag {

class InterruptScope {
 public:
  // Catches SIGINT while the scope lives.
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

  // The flag SIGINT raises, for a job's JobControl::Cancel: true once
  // SIGINT arrived.
  const std::atomic<bool>& Flag() const;

 private:
  struct sigaction previous_ {};
};

}  // namespace kesto::tag
