// A fixed-size picture surface shown 1:1, into which JPEG pictures are drawn
// stretched; the picture areas of the main and zoom windows.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include "imaging/jpeg_picture.h"

namespace kesto::desktop {

class PictureCanvas : public QWidget {
  Q_OBJECT

 public:
  // What the surface shows after a draw that failed.
  enum class OnFailure {
    KeepSurface,  // the surface keeps what it showed before the draw
    ShowPartial,  // the rows decoded before the error, the rest of the rectangle white
  };

  explicit PictureCanvas(QSize surfaceSize, QWidget* parent = nullptr);

  // Decodes picture into rect of the surface (stretched to fit) and repaints.
  // A rectangle that is empty or not inside the surface draws nothing and
  // fails.
  imaging::DrawResult DrawStretched(imaging::JpegPicture& picture, const QRect& rect,
                           OnFailure onFailure = OnFailure::KeepSurface);

  // Dims what the surface shows to half its brightness and writes text
  // centred on it, until a draw changes the surface. The surface itself
  // keeps the picture.
  void ShowUnavailable(const QString& text);
  const QString& UnavailableText() const { return unavailable_; }

  const QImage& Surface() const { return surface_; }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QImage surface_;  // Format_RGB32, which Qt paints without converting
  QImage scratch_;  // decoding happens here; kept between draws of one size, or swapped with the surface
  QString unavailable_;  // shown over the dimmed surface when not empty
};

}  // namespace kesto::desktop
