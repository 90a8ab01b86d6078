#include "desktop/quit_signals.h"

namespace kesto::desktop {

QuitSignals::QuitSignals(std::function<void()> quit) : quit_(std::move(quit)) {
  notifier_ = std::make_unique<QSocketNotifier>(pipe_.ReadEnd(), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    pipe_.Drain();
    received_ = true;
    quit_();
  });
}

QuitSignals::~QuitSignals() { notifier_.reset(); }

}  // namespace kesto::desktop
