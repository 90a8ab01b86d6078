// The "检查录像" window: runs the verify job over the open recording on a
// worker thread, with a progress bar and a cancel button, while the main
// window goes on; then shows the counts, the timeline strip and a table of
// the breaks and the damaged frames. Clicking the strip or double-clicking
// a row shows that frame in the main window. Closing it cancels the check.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "player/recording_check.h"
#include "ui/job_runner.h"
#include "ui/timeline_strip.h"

namespace kesto::ui {

class CheckWindow : public QWidget {
  Q_OBJECT

 public:
  using ShowFrame = std::function<void(std::int32_t frame)>;

  // Starts checking the recording path belongs to at once.
  CheckWindow(const std::string& path, ShowFrame showFrame, QWidget* parent = nullptr);
  // Stops the check and waits for its thread.
  ~CheckWindow() override;

  bool Finished() const { return finished_; }
  const player::RecordingCheck& Check() const { return check_; }

  QProgressBar* Progress = nullptr;
  QPushButton* CancelButton = nullptr;
  QLabel* Summary = nullptr;
  TimelineStrip* Strip = nullptr;
  QTableWidget* Table = nullptr;  // at 10,110 in the window, rows below its header

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Show();
  void Stop();

  ShowFrame showFrame_;
  JobThread* job_ = nullptr;
  bool finished_ = false;
  // Written by the job, read once it is done.
  player::RecordingCheck check_;
};

}  // namespace kesto::ui
