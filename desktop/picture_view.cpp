// The picture view's arithmetic: fit, zoom about a point, pan, limits and
// the mapping between the area's pixels and the frame's.
#include "desktop/picture_view.h"

#include <algorithm>
#include <cmath>

namespace kesto::desktop {

PictureView::PictureView(QSize area, QSize frame) : area_(area), frame_(frame) { ShowWhole(); }

double PictureView::FitScale() const {
  if (frame_.isEmpty() || area_.isEmpty()) return 1;
  return std::min(static_cast<double>(area_.width()) / frame_.width(),
                  static_cast<double>(area_.height()) / frame_.height());
}

double PictureView::SmallestScale() const { return std::min(FitScale(), 1.0); }

bool PictureView::Zoomed() const { return scale_ > FitScale() * (1 + 1e-9); }

// On a whole pixel, so that a frame at a whole scale lies on whole pixels.
QPointF PictureView::AreaCentre() const { return QPointF(area_.width() / 2, area_.height() / 2); }

void PictureView::SetArea(QSize area) {
  if (area == area_) return;
  const double relative = scale_ / FitScale();
  area_ = area;
  scale_ = FitScale() * relative;
  Limit();
}

void PictureView::SetFrame(QSize frame) {
  if (frame == frame_) return;
  frame_ = frame;
  ShowWhole();
}

void PictureView::ZoomAbout(QPointF areaPoint, double factor) {
  const QPointF fixed = ToFrame(areaPoint);
  scale_ = std::clamp(scale_ * factor, SmallestScale(), std::max(FitScale(), MaxScale));
  centre_ = fixed - (areaPoint - AreaCentre()) / scale_;
  Limit();
}

void PictureView::Step(int steps, QPointF areaPoint) { ZoomAbout(areaPoint, std::pow(StepFactor, steps)); }

void PictureView::Step(int steps) { Step(steps, AreaCentre()); }

void PictureView::ShowWhole() {
  scale_ = FitScale();
  centre_ = QPointF(frame_.width() / 2.0, frame_.height() / 2.0);
}

void PictureView::ShowActualSize() { ZoomAbout(AreaCentre(), 1 / scale_); }

void PictureView::Pan(QPointF delta) {
  centre_ -= delta / scale_;
  Limit();
}

void PictureView::ShowPart(const QRectF& part) {
  if (part.isEmpty() || area_.isEmpty()) return;
  scale_ = std::min(area_.width() / part.width(), area_.height() / part.height());
  centre_ = part.center();
  Limit();
}

void PictureView::Limit() {
  const double fit = FitScale();
  scale_ = std::clamp(scale_, SmallestScale(), std::max(fit, MaxScale));
  // Within a hair of the whole frame is the whole frame, so that zooming
  // back out always ends exactly there.
  if (std::abs(scale_ / fit - 1) < 1e-9) scale_ = fit;
  const auto limit = [](double centre, double areaSide, double frameSide, double scale) {
    const double half = areaSide / scale / 2;
    if (half * 2 >= frameSide) return frameSide / 2;
    return std::clamp(centre, half, frameSide - half);
  };
  centre_.setX(limit(centre_.x(), area_.width(), frame_.width(), scale_));
  centre_.setY(limit(centre_.y(), area_.height(), frame_.height(), scale_));
}

QPointF PictureView::ToFrame(QPointF areaPoint) const { return centre_ + (areaPoint - AreaCentre()) / scale_; }

QPointF PictureView::ToArea(QPointF framePoint) const { return AreaCentre() + (framePoint - centre_) * scale_; }

QRectF PictureView::ToFrame(const QRectF& areaRect) const {
  return QRectF(ToFrame(areaRect.topLeft()), ToFrame(areaRect.bottomRight()));
}

QRectF PictureView::ToArea(const QRectF& frameRect) const {
  return QRectF(ToArea(frameRect.topLeft()), ToArea(frameRect.bottomRight()));
}

QRectF PictureView::VisibleFrame() const {
  return ToFrame(QRectF(QPointF(0, 0), QSizeF(area_))) & QRectF(QPointF(0, 0), QSizeF(frame_));
}

QRect PictureView::DrawnArea() const {
  // Whole pixels: an edge that falls inside an area pixel takes the pixel.
  const QRectF drawn = ToArea(VisibleFrame());
  const QPoint topLeft(static_cast<int>(std::floor(drawn.left() + 1e-6)), static_cast<int>(std::floor(drawn.top() + 1e-6)));
  const QPoint end(static_cast<int>(std::ceil(drawn.right() - 1e-6)), static_cast<int>(std::ceil(drawn.bottom() - 1e-6)));
  return QRect(topLeft, end - QPoint(1, 1)) & QRect(QPoint(0, 0), area_);
}

}  // namespace kesto::desktop
