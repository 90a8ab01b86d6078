// A horizontal bar (position and speed bars) with a single change signal
// whose count the player's logic relies on.
#pragma once

#include <QRect>
#include <QSlider>

#include <optional>
#include <utility>

namespace kesto::desktop {

// changed() fires:
// - when the program sets a different position, also when a new minimum or
//   maximum clamps the position (setting the same position fires nothing);
// - once for every step of a user action (arrow or page key, click on the
//   groove and its repeats, each position change of a drag, each wheel notch),
//   whether or not that step moved the position;
// - once more when a key or mouse action ends (key or button released).
// When it fires for a user step the position already holds the new value.
class TrackBar : public QSlider {
  Q_OBJECT

 public:
  // A horizontal bar from 0 to 0 with a tick mark at every step below it.
  explicit TrackBar(QWidget* parent = nullptr);

  int Position() const { return value(); }
  void SetPosition(int position) { setValue(position); }
  int Minimum() const { return minimum(); }
  void SetMinimum(int minimum) { setMinimum(minimum); }
  int Maximum() const { return maximum(); }
  void SetMaximum(int maximum) { setMaximum(maximum); }

  // Where tick marks are drawn and how many steps lie between them.
  void SetTickMarks(QSlider::TickPosition where, int interval);

  // A stretch of positions from first to last shaded behind the groove (the
  // stretch marked for export), or none; the groove and the handle stay as
  // they are.
  void SetMarked(std::optional<std::pair<int, int>> positions);
  const std::optional<std::pair<int, int>>& Marked() const { return marked_; }
  // The shaded rectangle at the present size; empty for none.
  QRect MarkedRect() const;

 signals:
  void changed();

 protected:
  bool event(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void sliderChange(SliderChange change) override;

 private:
  void OnValueChanged(int value);
  void OnActionTriggered(int action);
  void EmitPendingSteps();
  QRect HandleRect() const;
  // The handle's centre column at a position.
  int XOfPosition(int position) const;

  int lastValue_ = 0;
  // Nonzero while Qt handles an input event of this bar: value changes then
  // come from user steps, which are counted through actionTriggered instead.
  int inputDepth_ = 0;
  int pendingSteps_ = 0;
  bool keyActionRunning_ = false;
  bool mouseActionRunning_ = false;
  int wheelRemainder_ = 0;
  std::optional<std::pair<int, int>> marked_;
  QRect paintedHandle_;  // where the last paint drew the handle; empty before the first
};

}  // namespace kesto::desktop
