// The "转到时间" dialog: one line holding a date and time, preset and
// selected, so that typing replaces it and Enter accepts, and the formats it
// takes beside it. It takes the fourteen digits alone or written with the
// usual marks ("2025-01-01 00:05:00", "2025/01/01T00:05:00"), read by the
// same parser as kesto-tag's times, or a time of day alone ("14:30:00",
// "14:30"); OK is offered only while the line holds one of them.
#pragma once

#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

#include "recording/stamp_time.h"

namespace kesto::ui {

class GoToTimeDialog : public QDialog {
  Q_OBJECT

 public:
  GoToTimeDialog(recording::StampTime preset, QWidget* parent);

  // The time the line holds; nothing while it names none.
  std::optional<recording::StampTime> Chosen() const;
  // The time of day the line holds alone; nothing while it holds none.
  std::optional<recording::TimeOfDay> ChosenTimeOfDay() const;

  QLineEdit* Editor = nullptr;
  QLabel* Format = nullptr;  // the formats taken, beside the line
  QPushButton* Ok = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};

// Stamps are the recorder's local clock readings, kept as plain calendar
// times; a clock reading of this computer becomes one as it reads.
recording::StampTime ToStamp(const QDateTime& when);

}  // namespace kesto::ui
