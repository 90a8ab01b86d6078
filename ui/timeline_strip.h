// The strip across the check window: the recording's time from its earliest
// to its latest stamp, recorded stretches drawn, gaps left blank, damaged
// frames in red, each step backwards marked. A click asks for the frame
// nearest to the time under the pointer.
#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>

#include "player/recording_check.h"

namespace kesto::ui {

class TimelineStrip : public QWidget {
  Q_OBJECT

 public:
  explicit TimelineStrip(QWidget* parent = nullptr);

  void SetCheck(const player::RecordingCheck* check);
  // The time at x pixels from the left; nothing without stamps.
  std::optional<recording::StampTime> TimeAt(int x) const;
  int XOf(recording::StampTime when) const;

 signals:
  void frameChosen(std::int32_t frame);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  const player::RecordingCheck* check_ = nullptr;
};

}  // namespace kesto::ui
