#include "ui/job_runner.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QProgressDialog>

#include "player/texts.h"

namespace kesto::ui {

JobThread::JobThread(Work work, QObject* parent) : QObject(parent) {
  thread_ = QThread::create([this, work = std::move(work)] {
    int shown = -1;
    jobs::JobControl control;
    control.Cancel = &cancel_;
    // Called after every frame: only a change of the shown value crosses
    // to the GUI thread.
    control.Progress = [this, &shown](std::int64_t done, std::int64_t total) {
      const int permille = total > 0 ? static_cast<int>(done * 1000 / total) : 1000;
      if (permille == shown) return;
      shown = permille;
      QMetaObject::invokeMethod(this, [this, permille] { emit progressed(permille); }, Qt::QueuedConnection);
    };
    work(control);
  });
  thread_->setParent(this);
  // Queued behind the progress the job posted before it returned.
  connect(thread_, &QThread::finished, this, &JobThread::done, Qt::QueuedConnection);
  thread_->start();
}

JobThread::~JobThread() {
  Cancel();
  Wait();
}

void JobThread::Release() {
  Cancel();
  setParent(nullptr);
  disconnect(this, &JobThread::progressed, nullptr, nullptr);
  disconnect(this, &JobThread::done, nullptr, nullptr);
  if (thread_->isFinished()) {
    deleteLater();
    return;
  }
  connect(thread_, &QThread::finished, this, &QObject::deleteLater);
  // A job must not outlive the recording files and libraries it reads.
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { Wait(); });
}

namespace {

// Cancel, Escape and the close button only ask the job to stop: the dialog,
// and so the window's block, stays until the job has returned.
class JobProgressDialog : public QProgressDialog {
 public:
  explicit JobProgressDialog(QWidget* owner) : QProgressDialog(owner) {
    // QProgressDialog hides itself on cancel unless this is undone.
    disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
  }
  void reject() override { emit canceled(); }

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    emit canceled();
  }
};

}  // namespace

void RunWithProgress(QWidget* owner, const QString& label, const JobThread::Work& work) {
  JobProgressDialog dialog(owner);
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setWindowTitle(label);
  dialog.setLabelText(label);
  dialog.setCancelButtonText(QString::fromUtf8(player::texts::CheckCancelText));
  dialog.setRange(0, 1000);
  dialog.setAutoReset(false);
  dialog.setAutoClose(false);
  dialog.setValue(0);

  JobThread job(work);
  QObject::connect(&dialog, &QProgressDialog::canceled, &job, &JobThread::Cancel);
  QObject::connect(&job, &JobThread::progressed, &dialog, &QProgressDialog::setValue);
  QObject::connect(&job, &JobThread::done, &dialog, [&dialog] { dialog.done(QDialog::Accepted); });
  dialog.exec();
  // exec also returns when the program quits: the job is stopped and
  // waited for before its result is read.
  job.Cancel();
  job.Wait();
}

}  // namespace kesto::ui
