// The stopping signals of a command-line job on POSIX systems: sigaction.
#include "os/interrupt.h"

namespace kesto::os {
namespace {

// Lock-free, so the handler may set them.
std::atomic<bool> interrupted{false};
std::atomic<int> firstSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnInterrupt(int signal) {
  int none = 0;
  firstSignal.compare_exchange_strong(none, signal);
  interrupted.store(true);
}

}  // namespace

InterruptScope::InterruptScope() {
  interrupted.store(false);
  firstSignal.store(0);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  // One handler at a time: the first signal is the one reported.
  sigemptyset(&action.sa_mask);
  for (const int signal : Signals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < Signals.size(); ++i) {
    ::sigaction(Signals[i], nullptr, &previous_[i]);
    // A signal ignored by whoever started us (nohup, a background job)
    // stays ignored.
    if (previous_[i].sa_handler != SIG_IGN) ::sigaction(Signals[i], &action, nullptr);
  }
}

InterruptScope::~InterruptScope() {
  for (std::size_t i = 0; i < Signals.size(); ++i) ::sigaction(Signals[i], &previous_[i], nullptr);
}

const std::atomic<bool>& InterruptScope::Flag() const { return interrupted; }

int InterruptScope::Signal() const { return firstSignal.load(); }

}  // namespace kesto::os
