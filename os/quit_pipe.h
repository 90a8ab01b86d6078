// SIGTERM, SIGINT and SIGHUP turned into a byte on a pipe: the handler only
// writes it, and an event loop watching the read end does the quitting,
// where any work is safe. On Windows the console's Ctrl+C, Ctrl+Break and
// closing, and the session's ending, set an event instead, which an event
// loop watches as it would the pipe.
#pragma once

namespace kesto::os {

// Blocks the three signals in the calling thread, and so in the threads it
// starts, until a QuitPipe takes them: called first thing, a signal at
// start-up is held, not fatal, and is then read from the pipe like any
// other. On Windows it puts the console handler in place at once, and a
// request that comes before the QuitPipe waits in its event.
void HoldQuitSignals();

class QuitPipe {
 public:
  // One instance at a time. Lets the signals held by HoldQuitSignals
  // through, to the new handler; throws when the pipe cannot be made.
  QuitPipe();
  // Puts the former handlers back and closes the pipe.
  ~QuitPipe();
  QuitPipe(const QuitPipe&) = delete;
  QuitPipe& operator=(const QuitPipe&) = delete;

#ifdef _WIN32
  // The event to watch (a HANDLE); signalled once a quit request came.
  void* Event() const;
#else
  // The end to watch; readable once a signal came.
  int ReadEnd() const;
#endif
  // Reads what the signals wrote, so the end is quiet until the next one
  // (on Windows, resets the event).
  void Drain();
};

}  // namespace kesto::os
