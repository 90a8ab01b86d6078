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
// millisecond between frames: making a loop and a timer and connecting
// them for each of those cost as much as a label's paint, so they are made
// once for each depth of nesting and kept with the application.
struct Waiter {
  QEventLoop loop;
  bool deadlineReached = false;
#ifndef _WIN32
  QTimer timer;
#endif

  Waiter() {
#ifndef _WIN32
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, [this] { Reached(); });
#endif
  }
  void Reached() {
    deadlineReached = true;
    loop.quit();
  }
};

// The waiters of the running application, one for each wait in progress
// and the deeper ones made before; gone with the application.
class Waiters : public QObject {
 public:
  using QObject::QObject;
  std::vector<std::unique_ptr<Waiter>> kept;
  std::size_t depth = 0;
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
    if (waiters_.kept.size() == waiters_.depth) waiters_.kept.push_back(std::make_unique<Waiter>());
    waiter_ = waiters_.kept[waiters_.depth++].get();
  }
  ~Depth() { --waiters_.depth; }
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
  // loop; ours then ends once control comes back to it. A thread of its own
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
    waiter.deadlineReached = false;
#ifdef _WIN32
    // Qt's precise timers end in whole milliseconds of the system's tick;
    // the waitable timer, watched as an event, ends the wait on time.
    os::WakeUpTimer timer;
    QWinEventNotifier notifier(timer.Handle());
    QObject::connect(&notifier, &QWinEventNotifier::activated, &waiter.loop, [&waiter] { waiter.Reached(); });
    timer.Start(remaining * 1000);
#else
    waiter.timer.start(static_cast<int>(remaining < INT_MAX ? remaining : INT_MAX));
#endif
    waiter.loop.exec();
#ifndef _WIN32
    waiter.timer.stop();
#endif
    // Any other end of the loop means the application is quitting: it exits
    // every running loop, and loops started after that return at once.
    if (!waiter.deadlineReached) return;
  }
}

}  // namespace kesto::desktop
