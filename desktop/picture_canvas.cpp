/*
 * Decodes JPEG pictures into a scratch image and moves the result into the surface that painting
 * reads, so a failed decode can leave the shown picture untouched. A notice is kept apart as text
 * and painted over the surface, so removing it needs only a repaint.
 */
#include "desktop/picture_canvas.h"

#include <algorithm>
#include <cstring>

#include <QFont>
#include <QMouseEvent>
#include <QPainter>

namespace kesto::desktop {

PictureCanvas::PictureCanvas(QSize surfaceSize, QWidget* parent)
    : QWidget(parent), surface_(surfaceSize, QImage::Format_RGB32) {
  surface_.fill(Qt::white);
  setFixedSize(surfaceSize);
  // Qt no longer erases the background, so paintEvent must fill every exposed pixel; the surface,
  // as large as the widget, does that.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

imaging::DrawResult PictureCanvas::DrawStretched(imaging::JpegPicture& picture, const QRect& rect, OnFailure onFailure) {
  if (rect.isEmpty() || !surface_.rect().contains(rect)) return {};
  if (scratch_.size() != rect.size()) scratch_ = QImage(rect.size(), QImage::Format_RGB32);
  const imaging::RgbView view{scratch_.bits(), scratch_.width(), scratch_.height(), static_cast<int>(scratch_.bytesPerLine()),
                     imaging::PixelLayout::Rgb32};
  const imaging::DrawResult result = picture.Draw(view);
  // -1 means leave the surface alone; 0 is still a partial result and turns the whole rectangle
  // white.
  const int rows = result.ok ? rect.height() : onFailure == OnFailure::ShowPartial ? result.rowsWritten : -1;
  if (rows < 0) return result;
  if (!unavailable_.isEmpty()) {
    unavailable_.clear();
    // The dimming covers the whole widget, so repainting rect alone would leave the rest dark.
    update();
  }

  if (rows == rect.height() && rect == surface_.rect()) {
    // The new picture covers the whole surface: it becomes the surface, and
    // the old one the scratch for the next draw, so nothing is copied.
    surface_.swap(scratch_);
    update(rect);
    return result;
  }
  const auto rowBytes = static_cast<std::size_t>(rect.width()) * 4;
  // Four bytes per pixel: x = 10 starts at byte 40 of the row.
  const std::size_t left = static_cast<std::size_t>(rect.x()) * 4;
  for (int y = 0; y < rect.height(); ++y) {
    uchar* out = surface_.scanLine(rect.y() + y) + left;
    if (y < rows) {
      std::memcpy(out, scratch_.constScanLine(y), rowBytes);
    } else {
      std::memset(out, 0xFF, rowBytes);
    }
  }
  update(rect);
  return result;
}

void PictureCanvas::ShowUnavailable(const QString& text) {
  unavailable_ = text;
  update();
}

void PictureCanvas::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.drawImage(event->rect(), surface_, event->rect());
  if (unavailable_.isEmpty()) return;
  // Black at alpha 128 leaves at most 127/255 of each channel.
  painter.fillRect(rect(), QColor(0, 0, 0, 128));
  QFont font = painter.font();
  // A height of 480 gives 30 pixels; below 208 the minimum of 12 applies.
  font.setPixelSize(std::max(12, height() / 16));
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, unavailable_);
}

void PictureCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit clicked();
  QWidget::mousePressEvent(event);
}

}  // namespace kesto::desktop
