// The clock-sync window: shows the computer's clock and writes the clock
// file that sets the recorder's clock to the root of a chosen volume.
#pragma once

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "desktop/volumes.h"

namespace kesto::ui {

class TForm2 : public QWidget {
  Q_OBJECT

 public:
  using VolumeSource = std::function<std::vector<desktop::Volume>()>;
  using Clock = std::function<QDateTime()>;

  // The volume list and the clock are the system's unless a caller (a test)
  // gives others.
  explicit TForm2(QWidget* parent = nullptr, VolumeSource volumes = desktop::MountedVolumes,
                  Clock clock = &QDateTime::currentDateTime);

  // The label's text for a moment, in the locale's short date and time,
  // with seconds after the locale's own time separator; the time is left
  // out at midnight exactly.
  static QString ClockLabelText(const QDateTime& when, const QLocale& locale = QLocale::system());

  QLabel* Label1 = nullptr;
  QPushButton* Button1 = nullptr;
  QComboBox* DriverList = nullptr;
  QTimer* Timer1 = nullptr;

 public slots:
  void Timer1Timer();
  void Button1Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormOnCreate();
  void FillDriverList();
  void FitClockLabel();

  VolumeSource volumes_;
  Clock clock_;
};

}  // namespace kesto::ui
