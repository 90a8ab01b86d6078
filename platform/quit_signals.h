// SIGTERM, SIGINT and SIGHUP end the window program the way closing its main
// window does: playback stops, the private temporary folder goes, the exit
// status is 0. The handler only writes a byte to a pipe; the event loop reads
// it and runs the quit action, where any work is safe.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace kesto::platform {

class QuitSignals : public QObject {
 public:
  // One instance at a time; quit runs on the event loop's thread.
  explicit QuitSignals(std::function<void()> quit);
  // Puts the former handlers back.
  ~QuitSignals() override;
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

 private:
  std::function<void()> quit_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace kesto::platform
