#include "ui/check_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QAction>
#include <QHeaderView>
#include <QShortcut>
#include <algorithm>

#include "desktop/qt_text.h"
#include "jobs/verify_job.h"
#include "os/file.h"
#include "player/texts.h"
#include "recording/frame_reader.h"
#include "ui/fixed_window.h"

namespace kesto::ui {
namespace {

// The check kesto-tag's verify makes by default (pictures decoded, gaps
// over 10 s), on all processors but one, which the window keeps for itself.
jobs::VerifyRequest CheckRequest() {
  jobs::VerifyRequest request;
  // With 8 processors the check gets 7 threads; with one, 1 - 1 would leave none, so the count is
  // held at 1.
  request.Threads = std::max(1, QThread::idealThreadCount() - 1);
  return request;
}

using desktop::U;

}  // namespace

CheckWindow::CheckWindow(const std::string& path, ShowFrame showFrame, QWidget* parent,
                         std::shared_ptr<const recording::AllFrames> all)
    : QWidget(parent, FixedWindowFlags), showFrame_(std::move(showFrame)), all_(std::move(all)) {
  setWindowTitle(U(player::texts::CheckTitleText));
  setFixedSize(560, 482);

  Recording = new QLabel(this);
  Recording->setTextFormat(Qt::PlainText);
  Progress = new QProgressBar(this);
  Progress->setRange(0, 1000);
  CancelButton = new QPushButton(U(player::texts::CheckCancelText), this);
  AgainButton = new QPushButton(U(player::texts::CheckAgainText), this);
  AgainButton->hide();
  Summary = new QLabel(this);
  Summary->setTextFormat(Qt::PlainText);
  Strip = new desktop::Timeline(this);
  Strip->FitAllAction()->setText(U(player::texts::TimelineFitAllText));
  Table = new QTableWidget(0, 4, this);
  QStringList headers;
  for (const char* column : player::texts::CheckColumnTexts) headers << U(column);
  Table->setHorizontalHeaderLabels(headers);
  Table->horizontalHeader()->setStretchLastSection(true);
  Table->verticalHeader()->setVisible(false);
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The details wrap in the room the other columns leave: nothing needs a
  // sideways scroll.
  Table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
  Table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Table->setWordWrap(true);
  Table->setTextElideMode(Qt::ElideNone);
  // Closed from the keyboard as dialogs are.
  for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    connect(new QShortcut(key, this), &QShortcut::activated, this, &QWidget::close);
  }

  // Fixed places, like the program's other windows.
  Recording->setGeometry(10, 6, 540, 22);
  Progress->setGeometry(10, 36, 540, 20);
  CancelButton->setGeometry(10, 64, 100, 28);
  AgainButton->setGeometry(10, 64, 100, 28);
  Summary->setGeometry(120, 64, 430, 28);
  Strip->setGeometry(10, 100, 540, 64);
  Table->setGeometry(10, 172, 540, 300);

  connect(CancelButton, &QPushButton::clicked, this, [this] {
    if (job_ != nullptr) job_->Cancel();
  });
  connect(AgainButton, &QPushButton::clicked, this, [this] { Start(path_); });
  connect(Strip, &desktop::Timeline::TimeChosen, this, [this](desktop::TimelineTime when) {
    if (const auto frame = check_.FrameNear(when)) showFrame_(*frame);
  });
  connect(Table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    showFrame_(Table->item(row, 0)->data(Qt::UserRole).toInt());
  });
  Start(path);
}

void CheckWindow::Start(const std::string& path) {
  Stop();
  path_ = path;
  finished_ = false;
  check_ = {};
  const QFileInfo picked(U(path));  // to show: its bytes need not be text
  Recording->setText(os::IsDirectory(path) ? U(player::texts::CheckFolderText).arg(QDir::toNativeSeparators(picked.absoluteFilePath()))
                                    : U(player::texts::CheckRecordingText)
                                          .arg(QDir::toNativeSeparators(picked.absolutePath()), picked.fileName()));
  Progress->setValue(0);
  AgainButton->hide();
  CancelButton->show();
  CancelButton->setEnabled(true);
  Summary->clear();
  ShowOnStrip();
  Table->setRowCount(0);

  // The job reads the recording through its own handles and buffer, so the
  // main window's player goes on reading its own meanwhile, and keeps its
  // findings to itself until it is done: a window that goes away meanwhile
  // lets it end on its own.
  auto found = std::make_shared<player::RecordingCheck>();
  job_ = new JobThread(
      [found, path, all = all_](const jobs::JobControl& control) {
        recording::ReadableRecording recording;
        recording.OpenAllFrames(path, all);
        *found = player::MakeRecordingCheck(jobs::Verify(recording, CheckRequest(), control));
      },
      this);
  connect(job_, &JobThread::progressed, Progress, &QProgressBar::setValue);
  connect(job_, &JobThread::done, this, [this, found] {
    check_ = std::move(*found);
    Show();
  });
}

void CheckWindow::RecordingChanged(const std::string& path, std::shared_ptr<const recording::AllFrames> all) {
  // Its rows would move the new recording to the old one's frames.
  Stop();
  path_ = path;
  all_ = std::move(all);
  finished_ = false;
  check_ = {};
  ShowOnStrip();
  Table->setRowCount(0);
  Progress->setValue(0);
  Summary->setText(U(player::texts::CheckStaleText));
  CancelButton->hide();
  AgainButton->show();
}

// The job is a child of this window: left in place, it would be deleted with it, and ~JobThread
// waits for the thread.
CheckWindow::~CheckWindow() { Stop(); }

void CheckWindow::Stop() {
  if (job_ == nullptr) return;
  job_->Release();
  // Dropped at once, since a released job deletes itself when its thread has ended.
  job_ = nullptr;
}

void CheckWindow::closeEvent(QCloseEvent* event) {
  Stop();
  event->accept();
}

// The findings on the strip's time: the stretches between breaks, split as
// the check split them, and each damaged frame at its place.
void CheckWindow::ShowOnStrip() {
  std::vector<desktop::TimelineStretch> stretches;
  for (const player::Stretch& s : check_.Stretches) {
    stretches.push_back({std::min(s.From, s.To), std::max(s.From, s.To), s.LastFrame - s.FirstFrame + 1});
  }
  Strip->SetStretches(std::move(stretches), CheckRequest().GapSeconds);
  std::vector<desktop::TimelineTime> damaged;
  for (const auto& [from, to] : check_.Damaged) {
    damaged.push_back(from);
    if (to != from) damaged.push_back(to);
  }
  Strip->SetDamaged(std::move(damaged));
}

void CheckWindow::Show() {
  finished_ = true;
  // A cancelled check's bar stays where it stopped.
  if (!check_.Cancelled) Progress->setValue(Progress->maximum());
  CancelButton->setEnabled(false);
  QString summary = U(player::texts::CheckSummaryText)
                        .arg(QString::number(check_.Good), QString::number(check_.Incomplete),
                             QString::number(check_.Bad), QString::number(check_.Unreadable));
  if (check_.Cancelled) summary += QStringLiteral(" (") + U(player::texts::CheckCancelledText) + ')';
  Summary->setText(summary);
  ShowOnStrip();

  Table->setRowCount(static_cast<int>(check_.Rows.size()));
  for (int row = 0; row < Table->rowCount(); ++row) {
    const player::CheckRow& r = check_.Rows[static_cast<std::size_t>(row)];
    auto* frame = new QTableWidgetItem(QString::number(r.Frame));
    frame->setData(Qt::UserRole, r.Frame);
    Table->setItem(row, 0, frame);
    Table->setItem(row, 1, new QTableWidgetItem(U(r.When)));
    Table->setItem(row, 2, new QTableWidgetItem(U(player::texts::CheckKindTexts[r.What])));
    Table->setItem(row, 3, new QTableWidgetItem(U(r.Detail)));
  }
  for (int column = 0; column < 3; ++column) Table->resizeColumnToContents(column);
  Table->resizeRowsToContents();
}

}  // namespace kesto::ui
