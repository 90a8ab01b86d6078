/*
 * Turns SIGINT into a flag that a job can poll: constructing the scope swaps the handler in,
 * destroying it puts the earlier action back.
 */
#include "tools/interrupt.h"

namespace kesto::tag {
namespace {

// Lock-free, so the handler may set it.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int) { interrupted.store(true); }

}  // namespace

InterruptScope::InterruptScope() {
  // Cleared before the handler goes in, so a SIGINT arriving right after is kept.
  interrupted.store(false);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &previous_);
}

InterruptScope::~InterruptScope() { sigaction(SIGINT, &previous_, nullptr); }

const std::atomic<bool>& InterruptScope::Flag() const { return interrupted; }

}  // namespace kesto::tag
