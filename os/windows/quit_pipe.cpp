// The quit requests of the window program on Windows: the console's Ctrl+C,
// Ctrl+Break and closing, and the session's ending, set an event that the
// event loop watches.
#include "os/quit_pipe.h"

#include <windows.h>

#include <stdexcept>

namespace kesto::os {
namespace {

// Manual-reset: set until Drain, however many requests came.
HANDLE quitEvent = nullptr;
bool handlerInstalled = false;

BOOL WINAPI OnQuitRequest(DWORD event) {
  ::SetEvent(quitEvent);
  // Windows ends the process once the handler of a closing console or
  // session returns: let the event loop quit first. The end of the process
  // ends the wait (or the system's time limit does).
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) ::Sleep(INFINITE);
  return TRUE;
}

bool Install() {
  if (quitEvent == nullptr) quitEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (quitEvent == nullptr) return false;
  if (!handlerInstalled) handlerInstalled = ::SetConsoleCtrlHandler(OnQuitRequest, TRUE) != 0;
  return handlerInstalled;
}

}  // namespace

void HoldQuitSignals() { Install(); }

QuitPipe::QuitPipe() {
  if (!Install()) throw std::runtime_error("cannot watch for quit requests");
}

QuitPipe::~QuitPipe() {
  ::SetConsoleCtrlHandler(OnQuitRequest, FALSE);
  handlerInstalled = false;
  ::CloseHandle(quitEvent);
  quitEvent = nullptr;
}

void* QuitPipe::Event() const { return quitEvent; }

void QuitPipe::Drain() { ::ResetEvent(quitEvent); }

}  // namespace kesto::os
