// The wait between frames: dispatching events and sleeping until the next
// one or the deadline, through one kept event loop for each depth of nesting.
#include "desktop/pump_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#ifdef _WIN32
#include <QWinEventNotifier>
#endif

#include <chrono>
#include <climits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "desktop/tick_count.h"
#include "os/wake_ups.h"

namespace kesto::desktop {
namespace {

// A wait's loop and the timer that ends it. The fastest pace waits a
// millisecond between frames, a thousand waits a second: rather than a loop
// and a timer made and connected for each, they are made once for each
// depth of nesting and kept with the application.
struct Waiter {
  QEventLoop Loop;
  bool DeadlineReached = false;
#ifndef _WIN32
  QTimer Timer;
#endif

  Waiter() {
#ifndef _WIN32
    Timer.setSingleShot(true);
    Timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&Timer, &QTimer::timeout, &Loop, [this] { Reached(); });
#endif
  }
  void Reached() {
    DeadlineReached = true;
    Loop.quit();
  }
};

// The waiters of the running application, one for each wait in progress
// and the deeper ones made before; gone with the application.
class Waiters : public QObject {
 public:
  using QObject::QObject;
  std::vector<std::unique_ptr<Waiter>> Kept;
  std::size_t InUse = 0;
};

Waiters& WaitersOfApplication() {
  static QPointer<Waiters> waiters;
  if (waiters.isNull()) waiters = new Waiters(QCoreApplication::instance());
  return *waiters;
}

// Takes the next depth's waiter for as long as it lives.
class Depth {
 public:
  explicit Depth(Waiters& waiters) : waiters_(waiters) {
    if (waiters_.Kept.size() == waiters_.InUse) waiters_.Kept.push_back(std::make_unique<Waiter>());
    waiter_ = waiters_.Kept[waiters_.InUse++].get();
  }
  ~Depth() { --waiters_.InUse; }
  Depth(const Depth&) = delete;
  Depth& operator=(const Depth&) = delete;
  Waiter& Get() const { return *waiter_; }

 private:
  Waiters& waiters_;
  Waiter* waiter_;
};

}  // namespace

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
  // Another wait started by an event dispatched here takes the next depth's
  // Loop; ours then ends once control comes back to it. A thread of its own
  // waits in a loop of its own, as the kept ones belong to the window's.
  std::optional<Depth> depth;
  std::unique_ptr<Waiter> own;
  if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
    depth.emplace(WaitersOfApplication());
  } else {
    own = std::make_unique<Waiter>();
  }
  Waiter& waiter = depth ? depth->Get() : *own;
  for (;;) {
    const std::int64_t remaining = deadline - TickCountMs();
    if (remaining <= 0) return;

    // The loop blocks in the event dispatcher until an event arrives, and the
    // timer ends it at the deadline.
    waiter.DeadlineReached = false;
#ifdef _WIN32
    // Qt's precise timers end in whole milliseconds of the system's tick;
    // the waitable timer, watched as an event, ends the wait on time.
    os::WakeUpTimer timer;
    QWinEventNotifier notifier(timer.Handle());
    QObject::connect(&notifier, &QWinEventNotifier::activated, &waiter.Loop, [&waiter] { waiter.Reached(); });
    timer.Start(remaining * 1000);
#else
    waiter.Timer.start(static_cast<int>(remaining < INT_MAX ? remaining : INT_MAX));
#endif
    waiter.Loop.exec();
#ifndef _WIN32
    waiter.Timer.stop();
#endif
    // Any other end of the loop means the application is quitting: it exits
    // every running Loop, and loops started after that return at once.
    if (!waiter.DeadlineReached) return;
  }
}

}  // namespace kesto::desktop
