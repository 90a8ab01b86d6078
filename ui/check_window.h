// The "检查录像" window: runs the verify job over the open recording on a
// worker thread, with a progress bar and a cancel button, while the main
// window goes on; then shows the counts, the timeline strip and a table of
// the breaks and the damaged frames. Clicking the strip or double-clicking
// a row shows that frame in the main window. Its header names the recording
// checked; when another one is opened, what it showed is cleared and a
// button checks the new one. Closing it cancels the check.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "desktop/timeline.h"
#include "player/recording_check.h"
#include "recording/all_frames.h"
#include "ui/job_runner.h"

namespace kesto::ui {

class CheckWindow : public QWidget {
  Q_OBJECT

 public:
  using ShowFrame = std::function<void(std::int32_t frame)>;

  // Starts checking the recording path belongs to at once, in numbering all
  // (null: the recording's own).
  CheckWindow(const std::string& path, ShowFrame showFrame, QWidget* parent = nullptr,
              std::shared_ptr<const recording::AllFrames> all = nullptr);
  // Another recording, at path, is open in the main window now: the check
  // stops, its findings go, and the button offers to check the new one, in
  // numbering all; also when only the numbering shown changed.
  void RecordingChanged(const std::string& path, std::shared_ptr<const recording::AllFrames> all = nullptr);
  // Stops the check without waiting for its thread, which ends on its own.
  ~CheckWindow() override;

  bool Finished() const { return finished_; }
  const player::RecordingCheck& Check() const { return check_; }

  QLabel* Recording = nullptr;  // the folder and file checked
  QProgressBar* Progress = nullptr;
  QPushButton* CancelButton = nullptr;
  QPushButton* AgainButton = nullptr;  // shown once the recording has changed
  QLabel* Summary = nullptr;
  // The recording's time, the stretches, the damaged frames; a click shows
  // the frame nearest the time chosen.
  desktop::Timeline* Strip = nullptr;
  QTableWidget* Table = nullptr;  // at 10,172 in the window, rows below its header

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Start(const std::string& path);
  void Show();
  void Stop();
  void ShowOnStrip();

  ShowFrame showFrame_;
  std::string path_;  // the recording checked, or to check again
  std::shared_ptr<const recording::AllFrames> all_;  // its numbering, as the main window shows it
  JobThread* job_ = nullptr;  // the check running or done; released when stopped
  bool finished_ = false;
  // The findings, handed over by the job once it is done.
  player::RecordingCheck check_;
};

}  // namespace kesto::ui
