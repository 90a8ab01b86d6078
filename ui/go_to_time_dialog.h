// The "转到时间" dialog: one date-time editor in the form
// yyyy-MM-dd HH:mm:ss with a calendar, its first section selected, so that
// typing the fourteen digits in order fills it and Enter accepts.
#pragma once

#include <QDateTime>
#include <QDateTimeEdit>
#include <QDialog>

#include "recording/stamp_time.h"

namespace kesto::ui {

class GoToTimeDialog : public QDialog {
  Q_OBJECT

 public:
  GoToTimeDialog(recording::StampTime preset, QWidget* parent);

  recording::StampTime Chosen() const;

  QDateTimeEdit* Editor = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};

// Stamps are the recorder's local clock readings, kept as plain calendar
// times; the editor shows them as they are, without any time zone.
QDateTime ToDateTime(recording::StampTime stamp);
recording::StampTime ToStamp(const QDateTime& when);

}  // namespace kesto::ui
