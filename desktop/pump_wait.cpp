#include "desktop/pump_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#ifdef _WIN32
#include <QWinEventNotifier>
#endif

#include <chrono>
#include <climits>
#include <thread>

#include "desktop/tick_count.h"
#include "os/wake_ups.h"

namespace kesto::desktop {

void PumpWait(std::int64_t ms) {
  if (ms <= 0) return;
  os::KeepWakeUpsOnTime();
  const std::int64_t deadline = TickCountMs() + ms;
  if (QCoreApplication::instance() == nullptr) {
    // No events to dispatch: a plain sleep keeps the promise of the wait.
#ifdef _WIN32
    os::WakeUpTimer timer;
    timer.Start(ms * 1000);
    timer.Wait();
#else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
#endif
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
    bool deadlineReached = false;
    const auto onDeadline = [&] {
      deadlineReached = true;
      loop.quit();
    };
#ifdef _WIN32
    // Qt's precise timers end in whole milliseconds of the system's tick;
    // the waitable timer, watched as an event, ends the wait on time.
    os::WakeUpTimer timer;
    QWinEventNotifier notifier(timer.Handle());
    QObject::connect(&notifier, &QWinEventNotifier::activated, &loop, onDeadline);
    timer.Start(remaining * 1000);
#else
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, onDeadline);
    timer.start(static_cast<int>(remaining < INT_MAX ? remaining : INT_MAX));
#endif
    loop.exec();
    // Any other end of the loop means the application is quitting: it exits
    // every running loop, and loops started after that return at once.
    if (!deadlineReached) return;
  }
}

}  // namespace kesto::desktop
