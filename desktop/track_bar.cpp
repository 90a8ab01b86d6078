#include "desktop/track_bar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <algorithm>

namespace kesto::desktop {
namespace {

// The shade of a marked stretch, the timeline's for the same stretch.
const QColor MarkedShade(255, 214, 90);

// Angle delta of one notch of a usual mouse wheel.
constexpr int WheelNotch = 120;

bool IsInputEvent(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::Timer:  // the repeat of a held click on the groove
      return true;
    default:
      return false;
  }
}

}  // namespace

TrackBar::TrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  SetTickMarks(QSlider::TicksBelow, 1);
  lastValue_ = value();
  connect(this, &QAbstractSlider::valueChanged, this, &TrackBar::OnValueChanged);
  connect(this, &QAbstractSlider::actionTriggered, this, &TrackBar::OnActionTriggered);
}

QRect TrackBar::HandleRect() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

int TrackBar::XOfPosition(int position) const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  option.sliderPosition = position;
  option.sliderValue = position;
  return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this).center().x();
}

void TrackBar::SetMarked(std::optional<std::pair<int, int>> positions) {
  if (positions && positions->second < positions->first) std::swap(positions->first, positions->second);
  if (positions == marked_) return;
  marked_ = positions;
  update();
}

// From the first position's column to the last's, a little higher than the
// groove, so that the shade shows round it.
QRect TrackBar::MarkedRect() const {
  if (!marked_) return {};
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
  const int left = XOfPosition(std::clamp(marked_->first, minimum(), maximum()));
  const int right = XOfPosition(std::clamp(marked_->second, minimum(), maximum()));
  return QRect(QPoint(left - 1, groove.top() - 3), QPoint(right + 1, groove.bottom() + 3)).intersected(rect());
}

void TrackBar::paintEvent(QPaintEvent* event) {
  if (marked_) {
    QPainter painter(this);
    painter.fillRect(MarkedRect(), MarkedShade);
  }
  QSlider::paintEvent(event);
  paintedHandle_ = HandleRect();
}

// A new position moves only the handle (and the groove's filled part up to
// it): the bar repaints the columns from where the handle was painted to
// where it is now, and nothing while it stays on the same pixels, as it does
// for most frames of playback on a long recording.
void TrackBar::sliderChange(SliderChange change) {
  if (change != SliderValueChange || paintedHandle_.isEmpty()) {
    QSlider::sliderChange(change);
    return;
  }
  const QRect handle = HandleRect();
  if (handle == paintedHandle_) return;
  const QRect span = paintedHandle_.united(handle);
  update(QRect(span.left(), 0, span.width(), height()));
}

void TrackBar::SetTickMarks(QSlider::TickPosition where, int interval) {
  setTickPosition(where);
  setTickInterval(interval);
}

void TrackBar::OnValueChanged(int value) {
  // Qt may repeat valueChanged for an unchanged value while a drag is held
  // without tracking; only a real change counts.
  if (value == lastValue_) return;
  lastValue_ = value;
  if (inputDepth_ == 0) emit changed();
}

void TrackBar::OnActionTriggered(int action) {
  // A held click on the groove stops paging once the handle reaches the mouse,
  // but its timer goes on reporting "no action"; that is no step.
  if (action == QAbstractSlider::SliderNoAction) return;
  // Qt reports the action before it stores the new value, so the signal is
  // held back until the value is in place.
  ++pendingSteps_;
}

void TrackBar::EmitPendingSteps() {
  // Handlers run as outside any input event: a position they set is the
  // program's and notifies as such.
  const int depth = inputDepth_;
  inputDepth_ = 0;
  const QPointer<TrackBar> self(this);  // a handler may delete the bar
  while (self && pendingSteps_ > 0) {
    --pendingSteps_;
    emit changed();
  }
  if (self) inputDepth_ = depth;
}

bool TrackBar::event(QEvent* event) {
  if (!IsInputEvent(event->type())) return QSlider::event(event);

  const int stepsBefore = pendingSteps_;
  ++inputDepth_;
  const bool handled = QSlider::event(event);
  --inputDepth_;
  if (inputDepth_ > 0) return handled;

  bool actionEnded = false;
  switch (event->type()) {
    case QEvent::KeyPress:
      if (pendingSteps_ > stepsBefore) keyActionRunning_ = true;
      break;
    case QEvent::KeyRelease:
      if (keyActionRunning_ && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        keyActionRunning_ = false;
        actionEnded = true;
      }
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (event->isAccepted()) mouseActionRunning_ = true;
      break;
    case QEvent::MouseButtonRelease:
      if (mouseActionRunning_ && static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) {
        mouseActionRunning_ = false;
        actionEnded = true;
      }
      break;
    default:
      break;
  }

  if (actionEnded) ++pendingSteps_;
  EmitPendingSteps();
  return handled;
}

void TrackBar::wheelEvent(QWheelEvent* event) {
  // Qt's own wheel handling does nothing at either end of the range; here
  // every notch is a step, moved or not, notified as soon as it is taken.
  const QPoint angle = event->angleDelta();
  int delta = angle.y() != 0 ? angle.y() : -angle.x();
  if (event->inverted()) delta = -delta;
  if (invertedControls()) delta = -delta;
  wheelRemainder_ += delta;
  while (wheelRemainder_ >= WheelNotch) {
    wheelRemainder_ -= WheelNotch;
    triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EmitPendingSteps();
  }
  while (wheelRemainder_ <= -WheelNotch) {
    wheelRemainder_ += WheelNotch;
    triggerAction(QAbstractSlider::SliderSingleStepSub);
    EmitPendingSteps();
  }
  event->accept();
}

}  // namespace kesto::desktop
