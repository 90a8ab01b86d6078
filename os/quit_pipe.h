// SIGTERM, SIGINT and SIGHUP turned into a byte on a pipe: the handler only
// writes it, and an event loop watching the read end does the quitting,
// where any work is safe.
#pragma once

namespace kesto::os {

// Blocks the three signals in the calling thread, and so in the threads it
// starts, until a QuitPipe takes them: called first thing, a signal at
// start-up is held, not fatal, and is then read from the pipe like any
// other.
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

  // The end to watch; readable once a signal came.
  int ReadEnd() const;
  // Reads what the signals wrote, so the end is quiet until the next one.
  void Drain();
};

}  // namespace kesto::os
