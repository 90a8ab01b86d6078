#include "desktop/pump_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <climits>
#include <thread>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include "desktop/tick_count.h"

namespace kesto::desktop {
namespace {

// The fastest pace waits a millisecond between frames, and Linux lets a
// timed wait end up to 50 us late by default (measured here: a 1 ms poll
// took 1.10 ms, with 1 us of slack 1.05 ms). The waiting thread asks for
// 1 us once.
void KeepWakeUpsOnTime() {
#if defined(__linux__)
  thread_local const bool asked = ::prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL) == 0;
  static_cast<void>(asked);
#endif
}

}  // namespace

void PumpWait(std::int64_t ms) {
  if (ms <= 0) return;
  KeepWakeUpsOnTime();
  const std::int64_t deadline = TickCountMs() + ms;
  if (QCoreApplication::instance() == nullptr) {
    // No events to dispatch: a plain sleep keeps the promise of the wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }

  QCoreApplication::processEvents();
  for (;;) {
    const std::int64_t remaining = deadline - TickCountMs();
    if (remaining <= 0) return;

    // The loop blocks in the event dispatcher until an event arrives, and the
    // timer ends it at the deadline. Another wait started by an event nests
    // its own loop; ours then ends once control comes back to it.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    bool deadlineReached = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
      deadlineReached = true;
      loop.quit();
    });
    timer.start(static_cast<int>(remaining < INT_MAX ? remaining : INT_MAX));
    loop.exec();
    // Any other end of the loop means the application is quitting: it exits
    // every running loop, and loops started after that return at once.
    if (!deadlineReached) return;
  }
}

}  // namespace kesto::desktop
