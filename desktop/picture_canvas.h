// A picture surface into which JPEG pictures are drawn: stretched into a
// rectangle (the zoom window), or as a frame shown whole in its own shape,
// centred on a dark area that follows the widget's size, zoomed and panned
// through a PictureView (the main window).
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QWidget>
#include <optional>

#include "desktop/picture_view.h"
#include "imaging/jpeg_picture.h"
#include "imaging/rgb_image.h"

namespace kesto::desktop {

class PictureCanvas : public QWidget {
  Q_OBJECT

 public:
  // What the surface shows after a draw that failed.
  enum class OnFailure {
    KeepSurface,  // the surface keeps what it showed before the draw
    ShowPartial,  // the rows decoded before the error, the rest of the rectangle white
  };

  // The area around a frame of another shape than the area's.
  static constexpr QRgb Surround = 0xFF000000;

  // The surface starts white at surfaceSize, the widget's first size.
  explicit PictureCanvas(QSize surfaceSize, QWidget* parent = nullptr);

  // Decodes picture into rect of the surface (stretched to fit) and repaints.
  // A rectangle that is empty or not inside the surface draws nothing and
  // fails.
  imaging::DrawResult DrawStretched(imaging::JpegPicture& picture, const QRect& rect,
                           OnFailure onFailure = OnFailure::KeepSurface);

  // Decodes picture once at its own size and shows it through the view: the
  // whole frame centred in its own shape, or the part zoomed in on. A frame
  // of another size than the last shows whole. A failed draw keeps what the
  // surface showed.
  imaging::DrawResult ShowFrame(imaging::JpegPicture& picture);
  // Shows picture, a frame the caller decoded and changed (averaged,
  // adjusted), through the view as ShowFrame does, copied; it is drawn again
  // as the view moves until the next ShowFrame.
  void ShowImage(const imaging::RgbImage& picture);
  bool ShowingImage() const { return showingImage_; }

  // The view: zoom steps (about a point of the widget, or its centre), the
  // whole frame, one recorded pixel per screen pixel.
  const PictureView& View() const { return view_; }
  void Step(int steps, std::optional<QPointF> about = std::nullopt);
  void ResetView();
  void ShowActualSize();
  // The part of the frame shown, in the frame's own pixels, and showing a
  // part so kept again.
  QRectF VisibleFrame() const { return view_.VisibleFrame(); }
  void ShowPart(const QRectF& part);
  // Blends enlarged pixels rather than drawing them as squares.
  void SetSmooth(bool smooth);
  bool Smooth() const { return smooth_; }

  // Dims what the surface shows to half its brightness and writes text
  // centred on it, until a draw changes the surface. The surface itself
  // keeps the picture.
  void ShowUnavailable(const QString& text);
  const QString& UnavailableText() const { return unavailable_; }

  // The picture as drawn, without the inset or the dimming over it. A frame
  // that went straight to the screen is drawn into it here first.
  const QImage& Surface();
  // The picture last shown; none (0 x 0) before the first.
  imaging::JpegPicture& Shown() { return shown_; }
  // Where the inset of the whole frame stands while zoomed; empty when not.
  QRect InsetPlace() const;

 signals:
  // A left click without a drag.
  void clicked();
  // The view moved: zoom, pan, size or another frame size.
  void viewChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Draws picture through view into the surface, the rest of it dark; a
  // failed draw leaves the surface as it was.
  imaging::DrawResult DrawThrough(imaging::JpegPicture& picture, const PictureView& view);
  // Draws image_ through view_ into the surface, the rest of it dark.
  void DrawImageThrough();
  // The dark area around drawn.
  void FillSurround(const QRect& drawn);
  // The width of the frame shown, decoded or given; 0 before the first.
  int ShownWidth() const { return showingImage_ ? image_.Width : shown_.Width(); }
  // The shown picture again, through the view as it is now.
  void Render();
  // After the view changed: the surface again, and the cursor that tells a
  // drag pans.
  void ViewMoved();
  // Whether picture, the same size as the frame shown, may be decoded
  // straight into the window's backing store as the canvas repaints.
  bool MayDrawStraight(const imaging::JpegPicture& picture) const;
  // The backing store's image, when the canvas paints into one it can write
  // rows of 32-bit pixels into; null otherwise.
  QImage* StoreImage() const;
  // During the repaint ShowFrame asks for: decodes pending_ into the
  // backing store, or else through the surface; true when the picture's
  // rectangle was painted straight.
  bool DrawPending(const QRegion& painted);
  // The surface holds the shown picture again after it went straight to
  // the screen.
  void Materialise();

  QImage surface_;  // Format_RGB32, which Qt paints without converting
  // The surface's picture rectangle does not hold shown_: the frame went
  // straight into the backing store, which shows it, and the surface is
  // drawn only when something needs it.
  bool surfaceStale_ = false;
  imaging::JpegPicture* pending_ = nullptr;       // the frame ShowFrame's repaint decodes
  std::optional<imaging::DrawResult> pendingResult_;  // what that decode gave
  QImage scratch_;  // decoding happens here; kept between draws of one size, or swapped with the surface
  imaging::JpegPicture shown_;  // the picture shown through the view
  imaging::RgbImage image_;     // the picture ShowImage gave
  bool showingImage_ = false;   // image_ is shown rather than shown_
  QImage inset_;                // the whole frame, small, while zoomed
  PictureView view_;
  bool smooth_ = false;
  QString unavailable_;  // shown over the dimmed surface when not empty
  std::optional<QPoint> pressedAt_;  // where a left press began, while held
  QPoint lastAt_;                    // the pointer's last place in a drag
  bool panned_ = false;              // the held press has moved the picture
  int wheelAngle_ = 0;               // wheel turns short of a notch
};

}  // namespace kesto::desktop
