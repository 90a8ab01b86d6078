// The stopping of a command-line job on Windows: the console's Ctrl+C,
// Ctrl+Break and closing, through SetConsoleCtrlHandler.
#include "os/interrupt.h"

#include <windows.h>

namespace kesto::os {
namespace {

// Lock-free, so the handler's thread may set them at any moment.
std::atomic<bool> interrupted{false};
std::atomic<int> firstSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
// Set when the scope ends: the job has stopped and cleaned up.
HANDLE scopeEnded = nullptr;

int SignalFor(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT: return SIGINT;
    case CTRL_BREAK_EVENT: return SIGBREAK;
    default: return SIGTERM;  // the console closing, logging off, shutting down
  }
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  int none = 0;
  firstSignal.compare_exchange_strong(none, SignalFor(event));
  interrupted.store(true);
  // Windows ends the process as soon as the handler of a closing console
  // returns: hold it until the job has stopped and removed its unfinished
  // output (the system's own time limit still applies).
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && scopeEnded != nullptr) {
    ::WaitForSingleObject(scopeEnded, INFINITE);
  }
  return TRUE;
}

}  // namespace

InterruptScope::InterruptScope() {
  interrupted.store(false);
  firstSignal.store(0);
  if (scopeEnded == nullptr) scopeEnded = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (scopeEnded != nullptr) ::ResetEvent(scopeEnded);
  // A process started with Ctrl+C ignored (a new process group, a
  // background job) is sent none: it stays ignored.
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

InterruptScope::~InterruptScope() {
  ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  if (scopeEnded != nullptr) ::SetEvent(scopeEnded);
}

const std::atomic<bool>& InterruptScope::Flag() const { return interrupted; }

int InterruptScope::Signal() const { return firstSignal.load(); }

}  // namespace kesto::os
