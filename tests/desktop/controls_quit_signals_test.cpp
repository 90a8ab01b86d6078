// SIGTERM, SIGINT and SIGHUP reach the event loop as the quit action, once
// each, and the former handlers come back afterwards.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <csignal>

#include "desktop/quit_signals.h"

namespace kesto::desktop {
namespace {

// Windows has none of the three signals; its console's quit events come from
// a console, which a test program under ctest has not.
#ifndef _WIN32
TEST(QuitSignals, EachSignalRunsTheQuitActionOnTheEventLoop) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    struct sigaction before {};
    ASSERT_EQ(::sigaction(signal, nullptr, &before), 0);
    int quits = 0;
    {
      const QuitSignals quit([&quits] { ++quits; });
      ASSERT_EQ(::raise(signal), 0);
      EXPECT_EQ(quits, 0);  // not inside the handler
      EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 2000));
      QCoreApplication::processEvents();
      EXPECT_EQ(quits, 1);
    }
    // Gone with the object: the signal's former handling is back.
    struct sigaction now {};
    ASSERT_EQ(::sigaction(signal, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, before.sa_handler);
  }
}
#endif

}  // namespace
}  // namespace kesto::desktop
