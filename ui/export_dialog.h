// The "导出视频" dialog: the stretch to export as first and last frame
// numbers, the video's form, its frame rate (the stamps' timing or a
// constant rate, for time-lapses), and whether it carries the time track and
// is re-encoded as H.264; the two boxes are off where the form cannot carry
// them. H.264 draws the time below the picture or in a corner of it, as
// chosen. With the activity found, the events of the stretch alone may be
// chosen, each a chapter. Enter accepts.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSpinBox>
#include <cstdint>
#include <optional>
#include <vector>

#include "jobs/export_job.h"

namespace kesto::ui {

class ExportDialog : public QDialog {
  Q_OBJECT

 public:
  // The spin boxes start at first and last and take any frame of 0..lastFrame.
  // events: the activity's, in frame order; the box for them is off where
  // none falls in the stretch.
  ExportDialog(std::int32_t first, std::int32_t last, std::int32_t lastFrame,
               std::vector<recording::FrameSpan> events, QWidget* parent);

  const jobs::Container& Format() const;
  // The boxes' choices, kept to what the form can carry.
  bool TimeTrackChosen() const;
  bool H264Chosen() const;
  // A constant rate, or none to time each frame by its stamp.
  std::optional<jobs::FrameRate> RateChosen() const;
  // Where H.264 draws the time.
  video::TimePlace TimePlaceChosen() const;
  // Everything chosen, as an export asks for it; the file is left to fill.
  jobs::ExportRequest Request() const;

  QSpinBox* From = nullptr;
  QSpinBox* To = nullptr;
  QComboBox* Form = nullptr;  // "mkv", "mp4", "avi"
  QSpinBox* Rate = nullptr;  // frames a second; 0: by the stamps
  QCheckBox* TimeTrack = nullptr;
  QCheckBox* H264 = nullptr;
  QCheckBox* ActivityOnly = nullptr;  // "仅导出活动片段"
  QGroupBox* TimeAt = nullptr;  // on with H.264 alone
  QRadioButton* TimeBelow = nullptr;  // the default
  QRadioButton* TimeTopLeft = nullptr;
  QRadioButton* TimeBottomRight = nullptr;
  QDialogButtonBox* Buttons = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Update();
  bool EventInStretch() const;

  std::vector<recording::FrameSpan> events_;
};

}  // namespace kesto::ui
