/*
 * One handler serves both platforms: the notifier watching the pipe calls it on the event loop.
 */
#include "desktop/quit_signals.h"

#ifdef _WIN32
#include <QWinEventNotifier>
#else
#include <QSocketNotifier>
#endif

namespace kesto::desktop {

QuitSignals::QuitSignals(std::function<void()> quit) : quit_(std::move(quit)) {
  const auto heard = [this] {
    // Drained before quitting, or the notifier could fire again for the same signal.
    pipe_.Drain();
    received_ = true;
    quit_();
  };
#ifdef _WIN32
  auto notifier = std::make_unique<QWinEventNotifier>(pipe_.Event());
  connect(notifier.get(), &QWinEventNotifier::activated, this, heard);
#else
  auto notifier = std::make_unique<QSocketNotifier>(pipe_.ReadEnd(), QSocketNotifier::Read);
  connect(notifier.get(), &QSocketNotifier::activated, this, heard);
#endif
  notifier_ = std::move(notifier);
}

// The notifier goes first, while the pipe_ it watches still exists.
QuitSignals::~QuitSignals() { notifier_.reset(); }

}  // namespace kesto::desktop
