// Running a core job from a window: on a worker thread of its own, with a
// stop flag the window's cancel sets and its progress handed to the GUI
// thread, so the window stays responsive while the job reads and writes.
#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <optional>
#include <utility>

#include "jobs/job_control.h"

class QWidget;

namespace kesto::ui {

// One job on a thread of its own, started at once. Its progress arrives as
// thousandths on the GUI thread, only when the shown value changes; done
// follows once the job has returned.
class JobThread : public QObject {
  Q_OBJECT

 public:
  using Work = std::function<void(const jobs::JobControl& control)>;

  explicit JobThread(Work work, QObject* parent = nullptr);
  // Asks the job to stop and waits for it.
  ~JobThread() override;

  // Asks the job to stop at its next frame.
  void Cancel() { cancel_ = true; }
  // Asks the job to stop and lets go of it without waiting: it tells no one
  // any more and deletes itself once its thread has ended (the program's
  // end still waits for it). The work must then touch nothing of its
  // owner's.
  void Release();
  bool CancelRequested() const { return cancel_; }
  void Wait() { thread_->wait(); }

 signals:
  void progressed(int permille);
  void done();

 private:
  std::atomic<bool> cancel_{false};
  QThread* thread_ = nullptr;
};

// Runs work on a JobThread behind a window-modal progress dialog over owner
// whose cancel button asks the job to stop; the dialog stays until the job
// has returned, and the window's events go on meanwhile.
void RunWithProgress(QWidget* owner, const QString& label, const JobThread::Work& work);

// The same for a job that returns a value, handed back on the GUI thread.
template <typename Value>
Value RunWithProgress(QWidget* owner, const QString& label,
                      const std::function<Value(const jobs::JobControl& control)>& job) {
  std::optional<Value> value;
  RunWithProgress(owner, label, [&](const jobs::JobControl& control) { value.emplace(job(control)); });
  return std::move(*value);
}

}  // namespace kesto::ui
