// The wait that keeps the window alive during playback.
#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdint>

#include "desktop/pump_wait.h"
#include "desktop/tick_count.h"
#include "tests/support/process_status.h"

namespace kesto::desktop {
namespace {

// Far above any wait here; only catches a wait that never ends.
constexpr std::int64_t SanityMs = 5000;

using kesto::testing::ProcessCpuMs;

// Counts user events and passes other types on to QObject, so timer or housekeeping events do not
// disturb the count.
class Counter : public QObject {
 public:
  int events = 0;
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    ++events;
    return true;
  }
};

TEST(TickCount, MonotonicMilliseconds) {
  const std::int64_t a = TickCountMs();
  const std::int64_t b = TickCountMs();
  EXPECT_LE(a, b);
  PumpWait(20);
  EXPECT_GE(TickCountMs() - a, 20);
}

TEST(PumpWait, ZeroReturnsWithoutDispatching) {
  Counter counter;
  // Posting just queues the event. Neither the zero nor the negative wait may deliver it, and the
  // wait of one millisecond then finds it still queued.
  QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
  PumpWait(0);
  PumpWait(-5);
  EXPECT_EQ(counter.events, 0);
  PumpWait(1);
  EXPECT_EQ(counter.events, 1);
}

#if defined(__linux__)
// The fastest pace's millisecond would otherwise end up to 50 us late.
TEST(PumpWait, TheWaitingThreadWakesWithinAMicrosecond) {
  // A wait comes first, so the test does not rely on an earlier one having run in this thread. The
  // slack is given in nanoseconds: 1000 is one microsecond.
  PumpWait(1);
  EXPECT_EQ(::prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL), 1000);
}
#endif

TEST(PumpWait, LastsAtLeastItsTimeAndDispatchesEvents) {
  Counter counter;
  QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
  // The first event is queued before the wait and this one arrives 30 ms into it, so a count of 2
  // shows that dispatching goes on during the wait.
  QTimer::singleShot(30, &counter, [&] { QCoreApplication::postEvent(&counter, new QEvent(QEvent::User)); });
  const std::int64_t start = TickCountMs();
  PumpWait(100);
  const std::int64_t elapsed = TickCountMs() - start;
  EXPECT_GE(elapsed, 100);
  EXPECT_LT(elapsed, SanityMs);
  EXPECT_EQ(counter.events, 2);
}

TEST(PumpWait, NestedLongerWaitRunsToItsDeadlineAndTheOuterEndsAfterIt) {
  std::int64_t innerStart = 0, innerEnd = 0;
  QTimer::singleShot(10, [&] {
    innerStart = TickCountMs();
    // Runs inside the outer wait, from about 10 to 210 ms. The outer deadline of 50 ms passes
    // meanwhile, but the outer call cannot return before this one does.
    PumpWait(200);
    innerEnd = TickCountMs();
  });
  const std::int64_t start = TickCountMs();
  PumpWait(50);
  const std::int64_t end = TickCountMs();
  // Still zero if the timer never fired, which would make the comparisons below meaningless.
  ASSERT_NE(innerEnd, 0);
  EXPECT_GE(innerEnd - innerStart, 200);
  EXPECT_GE(end, innerEnd);
  EXPECT_LT(end - start, SanityMs);
}

TEST(PumpWait, NestedShorterWaitLeavesTheOuterToItsOwnDeadline) {
  std::int64_t innerStart = 0, innerEnd = 0;
  QTimer::singleShot(10, [&] {
    innerStart = TickCountMs();
    // Ends at about 40 ms; the outer wait must still go on to its 200.
    PumpWait(30);
    innerEnd = TickCountMs();
  });
  const std::int64_t start = TickCountMs();
  PumpWait(200);
  const std::int64_t elapsed = TickCountMs() - start;
  EXPECT_GE(innerEnd - innerStart, 30);
  EXPECT_GE(elapsed, 200);
  EXPECT_LT(elapsed, SanityMs);
}

// The loops are kept between waits: one that an outer deadline ended while a
// nested wait ran, or that three levels of nesting used, waits its full time
// again, and each level still runs to its own deadline.
TEST(PumpWait, KeptLoopsWaitTheirFullTimeAgain) {
  for (int round = 0; round < 3; ++round) {
    std::int64_t innerEnd = 0;
    QTimer::singleShot(5, [&] {
      PumpWait(40);
      innerEnd = TickCountMs();
    });
    PumpWait(20);
    ASSERT_NE(innerEnd, 0) << "round " << round;
    const std::int64_t start = TickCountMs();
    PumpWait(30);
    EXPECT_GE(TickCountMs() - start, 30) << "round " << round;
  }

  std::int64_t middle = -1, deepest = -1;
  QTimer::singleShot(5, [&] {
    QTimer::singleShot(5, [&] {
      const std::int64_t start = TickCountMs();
      PumpWait(30);
      deepest = TickCountMs() - start;
    });
    const std::int64_t start = TickCountMs();
    PumpWait(60);
    middle = TickCountMs() - start;
  });
  const std::int64_t start = TickCountMs();
  PumpWait(20);
  const std::int64_t outer = TickCountMs() - start;
  EXPECT_GE(deepest, 30);
  EXPECT_GE(middle, 60);
  EXPECT_GE(outer, middle);
  EXPECT_LT(outer, SanityMs);
}

// A wait in another thread than the window's, and the window's after it.
TEST(PumpWait, AnotherThreadWaitsItsFullTime) {
  std::int64_t waited = -1;
  QThread* thread = QThread::create([&] {
    const std::int64_t start = TickCountMs();
    PumpWait(30);
    waited = TickCountMs() - start;
  });
  thread->start();
  ASSERT_TRUE(thread->wait(SanityMs));
  delete thread;
  EXPECT_GE(waited, 30);
  EXPECT_LT(waited, SanityMs);
  // The window's thread still waits in its own loops.
  const std::int64_t start = TickCountMs();
  PumpWait(30);
  EXPECT_GE(TickCountMs() - start, 30);
}

TEST(PumpWait, SleepsInsteadOfSpinning) {
  // A timer keeps events coming, as a clock display would.
  QTimer ticker;
  int ticks = 0;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(20);
  const std::int64_t cpuBefore = ProcessCpuMs();
  const std::int64_t start = TickCountMs();
  PumpWait(500);
  const std::int64_t wall = TickCountMs() - start;
  const std::int64_t cpu = ProcessCpuMs() - cpuBefore;
  EXPECT_GE(wall, 500);
  // About 25 ticks fit into 500 ms; the low bound leaves room for a busy machine.
  EXPECT_GT(ticks, 5);
  // Less than 30 percent of the wall time: for 500 ms, under 150 ms of processor time.
  EXPECT_LT(cpu * 100, wall * 30) << "cpu " << cpu << " ms of " << wall << " ms";
}

TEST(PumpWait, ReturnsPromptlyWhenTheApplicationQuits) {
  // The -1 stays if the timer's function never ran to its end, and the checks for zero or more
  // catch that.
  std::int64_t first = -1, second = -1;
  QTimer::singleShot(0, [&] {
    std::int64_t start = TickCountMs();
    PumpWait(60000);  // ended by the exit below
    first = TickCountMs() - start;
    start = TickCountMs();
    PumpWait(60000);  // the application is still quitting
    second = TickCountMs() - start;
  });
  // Fires while the first long wait is running inside exec, so the exit has to end a wait nested
  // in the event loop.
  QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
  EXPECT_GE(first, 0);
  EXPECT_LT(first, SanityMs);
  EXPECT_GE(second, 0);
  EXPECT_LT(second, SanityMs);
  // The next wait, outside the quitting, waits again.
  const std::int64_t start = TickCountMs();
  PumpWait(50);
  EXPECT_GE(TickCountMs() - start, 50);
}

TEST(PumpWait, ReturnsPromptlyWhenTheLastWindowCloses) {
  QWidget window;
  window.show();
  std::int64_t waited = -1;
  QTimer::singleShot(0, [&] {
    const std::int64_t start = TickCountMs();
    PumpWait(60000);
    waited = TickCountMs() - start;
  });
  // Qt quits by default when the last window closes, so this ends the wait without a direct call
  // to exit.
  QTimer::singleShot(50, &window, &QWidget::close);
  QCoreApplication::exec();
  EXPECT_GE(waited, 0);
  EXPECT_LT(waited, SanityMs);
}

}  // namespace
}  // namespace kesto::desktop
