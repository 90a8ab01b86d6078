// SIGTERM, SIGINT and SIGHUP end the window program the way closing its main
// window does: playback stops, the private temporary folder goes, the exit
// status is 0. The handler only writes a byte to a pipe; the event loop reads
// it and runs the quit action, where any work is safe. A signal that comes
// before the handlers are in place waits for them (HoldQuitSignals). On
// Windows the console's Ctrl+C, Ctrl+Break and closing do the same, through
// an event the loop watches.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "os/quit_pipe.h"

namespace kesto::desktop {

class QuitSignals : public QObject {
 public:
  // One instance at a time; quit runs on the event loop's thread. Lets the
  // signals held by HoldQuitSignals through, to the new handler.
  explicit QuitSignals(std::function<void()> quit);
  // Puts the former handlers back.
  ~QuitSignals() override;
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // True once the quit action has run.
  bool Received() const { return received_; }

 private:
  std::function<void()> quit_;
  bool received_ = false;
  os::QuitPipe pipe_;
  std::unique_ptr<QObject> notifier_;  // watches the pipe or the event
};

}  // namespace kesto::desktop
