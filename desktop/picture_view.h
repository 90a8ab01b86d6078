// Where a frame lands in a picture area: the scale and the frame point at
// the area's centre, zoomed about a point, panned and kept within limits,
// and the mapping both ways between the area's pixels and the frame's. A
// plain value: the canvas, the region drawing and the saved view all map
// through it.
#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

namespace kesto::desktop {

class PictureView {
 public:
  // The largest scale, in screen pixels per recorded pixel.
  static constexpr double MaxScale = 32;
  // One zoom step (a wheel notch, + or -): two steps double the scale.
  static constexpr double StepFactor = 1.4142135623730951;

  PictureView() = default;
  PictureView(QSize area, QSize frame);

  QSize Area() const { return area_; }
  QSize Frame() const { return frame_; }
  // Screen pixels per recorded pixel.
  double Scale() const { return scale_; }
  // The scale that shows the whole frame in the area, in its own shape.
  double FitScale() const;
  // The smallest scale: the whole frame, or one recorded pixel per screen
  // pixel in an area larger than the frame at its own size.
  double SmallestScale() const;
  // Whether more than the whole frame's scale is shown.
  bool Zoomed() const;

  // A new area size keeps the zoom relative to the whole frame and the
  // point at the centre; a new frame size shows the new frame whole, while
  // the same size keeps the view (the camera does not move).
  void SetArea(QSize area);
  void SetFrame(QSize frame);

  // Multiplies the scale by factor, within limits, keeping the frame point
  // under areaPoint where it is (as far as the limits allow).
  void ZoomAbout(QPointF areaPoint, double factor);
  // steps zoom steps about areaPoint; negative steps zoom out.
  void Step(int steps, QPointF areaPoint);
  // steps zoom steps about the area's centre.
  void Step(int steps);
  // The whole frame, centred.
  void ShowWhole();
  // One recorded pixel per screen pixel, about the area's centre.
  void ShowActualSize();
  // Moves the picture by delta area pixels: the frame follows the pointer.
  void Pan(QPointF delta);
  // Shows part, a rectangle in frame pixels, as large as the area holds it
  // whole, centred (within limits): a view kept and shown again.
  void ShowPart(const QRectF& part);

  // Between the area's pixel positions and the frame's.
  QPointF ToFrame(QPointF areaPoint) const;
  QPointF ToArea(QPointF framePoint) const;
  QRectF ToFrame(const QRectF& areaRect) const;
  QRectF ToArea(const QRectF& frameRect) const;
  // The part of the frame the area shows, in frame pixels, and the area
  // pixels it covers (the rest of the area shows no frame).
  QRectF VisibleFrame() const;
  QRect DrawnArea() const;

 private:
  // Keeps the scale within limits and the frame over as much of the area as
  // it can cover: an axis the frame does not fill is centred.
  void Limit();
  QPointF AreaCentre() const;

  QSize area_;
  QSize frame_;
  double scale_ = 1;
  QPointF centre_;  // the frame point at the area's centre
};

}  // namespace kesto::desktop
