// Timed waits that end on time: the fastest pace waits a millisecond
// between frames.
#pragma once

#include <cstdint>

namespace kesto::os {

// Asks the system, for the calling thread, to end its timed waits as close
// to their deadlines as it can. Linux lets a wait end up to 50 us late by
// default (measured here: a 1 ms wait took 1.10 ms, with 1 us of slack
// 1.05 ms): the thread asks for 1 us. Windows ends its ordinary waits on
// its timer's tick, 15.6 ms by default; there a wait that must end on time
// waits for a WakeUpTimer instead, and this asks for nothing. Asked once a
// thread; later calls cost nothing.
void KeepWakeUpsOnTime();

#ifdef _WIN32
// A one-shot timer that ends a wait well within a millisecond of its
// deadline, without changing the tick of the whole system: Windows'
// high-resolution waitable timer (Windows 10 1803 and later). Where the
// system has none, a plain waitable timer with the process's tick asked
// down to 1 ms instead. An event loop watches Handle() as any event.
class WakeUpTimer {
 public:
  // Throws std::system_error when the system gives no timer.
  WakeUpTimer();
  ~WakeUpTimer();
  WakeUpTimer(const WakeUpTimer&) = delete;
  WakeUpTimer& operator=(const WakeUpTimer&) = delete;

  // Signals the handle once, `microseconds` from now (at once for 0 or
  // less); a second Start moves the deadline.
  void Start(std::int64_t microseconds);
  // Blocks until the deadline.
  void Wait() const;
  // The timer (a HANDLE): signalled at the deadline, reset by the wait that
  // sees it.
  void* Handle() const { return handle_; }

 private:
  void* handle_;
};
#endif

}  // namespace kesto::os
