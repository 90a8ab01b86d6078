/*
 * Turns stamps into pixels for painting and pixels back into stamps for clicks, both over a
 * recording check that the strip points to but does not own. SetCheck swaps that check and asks
 * for a repaint. A null check leaves an empty frame that ignores clicks.
 */
#include "ui/timeline_strip.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace kesto::ui {
namespace {

const QColor Recorded(0, 0, 128);
const QColor Damaged(255, 0, 0);
const QColor Backwards(255, 160, 0);

}  // namespace

TimelineStrip::TimelineStrip(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(28);
  setCursor(Qt::PointingHandCursor);
}

void TimelineStrip::SetCheck(const player::RecordingCheck* check) {
  check_ = check;
  update();
}

int TimelineStrip::XOf(recording::StampTime when) const {
  if (check_ == nullptr || width() < 2) return 0;
  const auto span = (check_->End - check_->Start).count();
  // With a single moment there is no span to divide by, so it goes in the middle.
  if (span <= 0) return width() / 2;
  // Multiplied before dividing to keep precision: 50 into a span of 100, 201 pixels wide, gives 50
  // * 200 / 100 = 100.
  return static_cast<int>((when - check_->Start).count() * (width() - 1) / span);
}

std::optional<recording::StampTime> TimelineStrip::TimeAt(int x) const {
  if (check_ == nullptr || check_->Stretches.empty()) return std::nullopt;
  const auto span = (check_->End - check_->Start).count();
  const int last = std::max(1, width() - 1);
  return check_->Start + std::chrono::seconds(span * std::clamp(x, 0, last) / last);
}

void TimelineStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.setPen(Qt::gray);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  if (check_ == nullptr) return;
  const int h = height();
  for (const player::Stretch& s : check_->Stretches) {
    // A stretch may run backwards; ordering its ends keeps the width positive.
    const int from = XOf(std::min(s.From, s.To));
    const int to = XOf(std::max(s.From, s.To));
    painter.fillRect(from, 4, to - from + 1, h - 8, Recorded);
  }
  for (const auto& [from, to] : check_->Damaged) {
    const int x0 = XOf(from);
    painter.fillRect(x0, 2, std::max(2, XOf(to) - x0 + 1), h - 4, Damaged);
  }
  for (const recording::StampTime when : check_->BackwardsSteps) painter.fillRect(XOf(when), 0, 2, h, Backwards);
}

void TimelineStrip::mousePressEvent(QMouseEvent* event) {
  const auto when = TimeAt(static_cast<int>(event->position().x()));
  if (!when) return;
  // TimeAt gave a time, so check_ is not null here.
  if (const auto frame = check_->FrameNear(*when)) emit frameChosen(*frame);
}

}  // namespace kesto::ui
