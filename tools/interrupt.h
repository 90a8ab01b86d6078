// Ctrl-C during long work: the handler only raises a flag, and the work
// loop, seeing it, stops and lets its output files clean up after
// themselves, so no half-written file is ever left under its final name.
#pragma once

#include <csignal>

namespace kesto::tag {

class InterruptScope {
 public:
  // Catches SIGINT while the scope lives.
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

  // True once SIGINT arrived.
  bool Requested() const;

 private:
  struct sigaction previous_ {};
};

}  // namespace kesto::tag
