// The picture canvas: stretched draws, frames through the view, the inset
// while zoomed, the dimmed overlay, and the mouse's click, drag and wheel.
#include "desktop/picture_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QApplication>
#include <QBackingStore>
#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

#include "imaging/frame_part.h"

namespace kesto::desktop {
namespace {

imaging::RgbView ViewOf(QImage& image) {
  return {image.bits(), image.width(), image.height(), static_cast<int>(image.bytesPerLine()),
          imaging::PixelLayout::Rgb32};
}

// The inset's width at most, and its share of the area's smaller side.
constexpr int InsetWidest = 160;
constexpr int InsetShare = 4;
constexpr int InsetMargin = 8;

}  // namespace

PictureCanvas::PictureCanvas(QSize surfaceSize, QWidget* parent)
    : QWidget(parent), surface_(surfaceSize, QImage::Format_RGB32), view_(surfaceSize, surfaceSize) {
  surface_.fill(Qt::white);
  resize(surfaceSize);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

imaging::DrawResult PictureCanvas::DrawStretched(imaging::JpegPicture& picture, const QRect& rect, OnFailure onFailure) {
  if (rect.isEmpty() || !surface_.rect().contains(rect)) return {};
  Materialise();
  if (scratch_.size() != rect.size()) scratch_ = QImage(rect.size(), QImage::Format_RGB32);
  const imaging::DrawResult result = picture.Draw(ViewOf(scratch_));
  const int rows = result.ok ? rect.height() : onFailure == OnFailure::ShowPartial ? result.rowsWritten : -1;
  if (rows < 0) return result;
  if (!unavailable_.isEmpty()) {
    unavailable_.clear();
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

imaging::DrawResult PictureCanvas::ShowFrame(imaging::JpegPicture& picture) {
  if (picture.Width() <= 0 || picture.Height() <= 0) return {};
  const QSize size(picture.Width(), picture.Height());
  const bool resized = ShownWidth() <= 0 || view_.Frame() != size;
  if (MayDrawStraight(picture)) {
    // The repaint decodes the frame where the window's paint reads it,
    // rather than into the surface and then copied; a window that does not
    // paint now (hidden, minimised) leaves it to the surface below.
    pending_ = &picture;
    pendingResult_.reset();
    repaint(view_.DrawnArea());
    pending_ = nullptr;
    if (pendingResult_) {
      const imaging::DrawResult result = *pendingResult_;
      pendingResult_.reset();
      if (result.ok) shown_.Swap(picture);
      return result;
    }
  }
  PictureView view = view_;
  view.SetFrame(size);
  const imaging::DrawResult result = DrawThrough(picture, view);
  if (!result.ok) return result;
  surfaceStale_ = false;
  showingImage_ = false;
  // The picture drawn becomes the one shown, kept for drawing it again as
  // the view moves; the caller's gets the former one.
  shown_.Swap(picture);
  view_ = view;
  unavailable_.clear();
  update();
  if (resized) emit viewChanged();
  return result;
}

// Only the unzoomed frame of the same size as the one shown: the dark area
// around it, the inset and the dimming stay as they are.
bool PictureCanvas::MayDrawStraight(const imaging::JpegPicture& picture) const {
  if (showingImage_ || shown_.Width() <= 0 || !unavailable_.isEmpty() || view_.Zoomed()) return false;
  if (view_.Frame() != QSize(picture.Width(), picture.Height()) || view_.Scale() >= imaging::EnlargeFrom) return false;
  if (!isVisible() || paintingActive() || window()->windowHandle() == nullptr) return false;
  return StoreImage() != nullptr;
}

QImage* PictureCanvas::StoreImage() const {
  // A native canvas, or one on a scaled screen, paints through Qt's own
  // mapping: only the plain case is written straight.
  if (testAttribute(Qt::WA_NativeWindow) || devicePixelRatioF() != 1) return nullptr;
  QBackingStore* store = backingStore();
  if (store == nullptr || store->paintDevice() == nullptr || store->paintDevice()->devType() != QInternal::Image) {
    return nullptr;
  }
  auto* image = static_cast<QImage*>(store->paintDevice());
  const QImage::Format format = image->format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
      format != QImage::Format_ARGB32_Premultiplied) {
    return nullptr;
  }
  if (image->devicePixelRatio() != 1) return nullptr;
  return image;
}

bool PictureCanvas::DrawPending(const QRegion& painted) {
  imaging::JpegPicture& picture = *pending_;
  pending_ = nullptr;
  const QRect drawn = view_.DrawnArea();
  QImage* store = StoreImage();
  const QPoint at = mapTo(window(), QPoint(0, 0));
  // Straight only when the paint covers the whole rectangle (nothing above
  // the canvas keeps part of it) and the rectangle lies inside the store.
  if (store != nullptr && (QRegion(drawn) - painted).isEmpty() && store->rect().contains(drawn.translated(at))) {
    const imaging::RgbView target{store->bits() + static_cast<std::ptrdiff_t>(at.y() + drawn.y()) * store->bytesPerLine() +
                                      static_cast<std::ptrdiff_t>(at.x() + drawn.x()) * 4,
                                  drawn.width(), drawn.height(), static_cast<int>(store->bytesPerLine()),
                                  imaging::PixelLayout::Rgb32};
    pendingResult_ = picture.Draw(target);
    if (pendingResult_->ok) {
      // The surface still holds the frame before: drawn from the kept
      // picture only when something asks for it.
      surfaceStale_ = true;
      return true;
    }
    // The rows written before the error are painted over from the surface.
    Materialise();
    return false;
  }
  pendingResult_ = DrawThrough(picture, view_);
  if (pendingResult_->ok) {
    surfaceStale_ = false;
  } else {
    Materialise();
  }
  return false;
}

void PictureCanvas::Materialise() {
  if (!surfaceStale_) return;
  surfaceStale_ = false;
  DrawThrough(shown_, view_);
}

const QImage& PictureCanvas::Surface() {
  Materialise();
  return surface_;
}

imaging::DrawResult PictureCanvas::DrawThrough(imaging::JpegPicture& picture, const PictureView& view) {
  const QRect drawn = view.DrawnArea();
  if (drawn.isEmpty()) return {};
  const QRectF source = view.ToFrame(QRectF(drawn)) & QRectF(QPointF(0, 0), QSizeF(view.Frame()));
  // The whole frame below the scale where pixels are enlarged is drawn
  // straight from the decoder (an exact copy at its own size, the faster
  // shrink when smaller), so that playback without a zoom decodes nothing
  // it does not show; a part, or squares, come from the frame decoded whole.
  constexpr double Hair = 1e-6;
  const bool whole = source.width() > view.Frame().width() - Hair && source.height() > view.Frame().height() - Hair &&
                     view.Scale() < imaging::EnlargeFrom;
  imaging::DrawResult result;
  if (whole) {
    // The decoder may fail half-way: it writes aside, and the surface
    // changes only once it is done.
    if (scratch_.size() != drawn.size()) scratch_ = QImage(drawn.size(), QImage::Format_RGB32);
    result = picture.Draw(ViewOf(scratch_));
    if (!result.ok) return result;
    if (drawn == surface_.rect()) {
      surface_.swap(scratch_);
      return result;
    }
    const auto rowBytes = static_cast<std::size_t>(drawn.width()) * 4;
    for (int y = 0; y < drawn.height(); ++y) {
      std::memcpy(surface_.scanLine(drawn.top() + y) + static_cast<std::ptrdiff_t>(drawn.left()) * 4,
                  scratch_.constScanLine(y), rowBytes);
    }
  } else {
    // The part is drawn only once the whole frame has decoded: straight
    // into the surface.
    const imaging::RgbView target{surface_.bits() + static_cast<std::ptrdiff_t>(drawn.y()) * surface_.bytesPerLine() +
                                      static_cast<std::ptrdiff_t>(drawn.x()) * 4,
                                  drawn.width(), drawn.height(), static_cast<int>(surface_.bytesPerLine()),
                                  imaging::PixelLayout::Rgb32};
    result = picture.DrawPart({source.x(), source.y(), source.width(), source.height()}, target,
                              smooth_ ? imaging::Enlarging::Smooth : imaging::Enlarging::Squares);
    if (!result.ok) return result;
  }
  FillSurround(drawn);
  return result;
}

void PictureCanvas::FillSurround(const QRect& drawn) {
  const auto surround = [this](int y, int from, int to) {
    if (to > from) std::fill_n(reinterpret_cast<QRgb*>(surface_.scanLine(y)) + from, to - from, Surround);
  };
  for (int y = 0; y < surface_.height(); ++y) {
    if (y < drawn.top() || y > drawn.bottom()) {
      surround(y, 0, surface_.width());
    } else {
      surround(y, 0, drawn.left());
      surround(y, drawn.right() + 1, surface_.width());
    }
  }
}

void PictureCanvas::ShowImage(const imaging::RgbImage& picture) {
  if (picture.Width <= 0 || picture.Height <= 0) return;
  surfaceStale_ = false;  // the image covers the whole picture rectangle
  const QSize size(picture.Width, picture.Height);
  const bool resized = ShownWidth() <= 0 || view_.Frame() != size;
  image_ = picture;  // the copy reuses the former one's buffer
  showingImage_ = true;
  view_.SetFrame(size);
  DrawImageThrough();
  unavailable_.clear();
  update();
  if (resized) emit viewChanged();
}

void PictureCanvas::DrawImageThrough() {
  const QRect drawn = view_.DrawnArea();
  if (drawn.isEmpty()) return;
  const QRectF source = view_.ToFrame(QRectF(drawn)) & QRectF(QPointF(0, 0), QSizeF(view_.Frame()));
  const imaging::RgbView frame{image_.Pixels.data(), image_.Width, image_.Height, static_cast<int>(image_.Stride()),
                               imaging::PixelLayout::Rgb888};
  const imaging::RgbView target{surface_.bits() + static_cast<std::ptrdiff_t>(drawn.y()) * surface_.bytesPerLine() +
                                    static_cast<std::ptrdiff_t>(drawn.x()) * 4,
                                drawn.width(), drawn.height(), static_cast<int>(surface_.bytesPerLine()),
                                imaging::PixelLayout::Rgb32};
  imaging::DrawPart(frame, {source.x(), source.y(), source.width(), source.height()}, target,
                    smooth_ ? imaging::Enlarging::Smooth : imaging::Enlarging::Squares);
  FillSurround(drawn);
}

void PictureCanvas::ResetView() {
  view_.ShowWhole();
  ViewMoved();
}

void PictureCanvas::Render() {
  if (ShownWidth() <= 0) return;
  if (showingImage_) {
    DrawImageThrough();
  } else {
    DrawThrough(shown_, view_);
  }
  surfaceStale_ = false;
  update();
}

void PictureCanvas::ViewMoved() {
  Render();
  setCursor(view_.Zoomed() ? (panned_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor) : Qt::ArrowCursor);
  emit viewChanged();
}

void PictureCanvas::Step(int steps, std::optional<QPointF> about) {
  if (ShownWidth() <= 0) return;
  if (about) {
    view_.Step(steps, *about);
  } else {
    view_.Step(steps);
  }
  ViewMoved();
}

void PictureCanvas::ShowActualSize() {
  if (ShownWidth() <= 0) return;
  view_.ShowActualSize();
  ViewMoved();
}

void PictureCanvas::ShowPart(const QRectF& part) {
  view_.ShowPart(part);
  ViewMoved();
}

void PictureCanvas::SetSmooth(bool smooth) {
  if (smooth == smooth_) return;
  smooth_ = smooth;
  Render();
}

void PictureCanvas::ShowUnavailable(const QString& text) {
  unavailable_ = text;
  update();
}

QRect PictureCanvas::InsetPlace() const {
  if (!view_.Zoomed() || ShownWidth() <= 0) return {};
  const QSize frame = view_.Frame();
  const int side = std::min(width(), height());
  int insetWidth = std::min(InsetWidest, std::max(side / InsetShare, 16));
  int insetHeight = insetWidth * frame.height() / frame.width();
  if (insetHeight > insetWidth) {
    insetHeight = insetWidth;
    insetWidth = insetHeight * frame.width() / frame.height();
  }
  return QRect(width() - InsetMargin - insetWidth, height() - InsetMargin - insetHeight, insetWidth, insetHeight);
}

void PictureCanvas::paintEvent(QPaintEvent* event) {
  const bool straight = pending_ != nullptr && DrawPending(event->region());
  // The frame just decoded straight is not yet the one shown_ holds.
  if (!straight) Materialise();
  const QRegion around = straight ? event->region() - view_.DrawnArea() : QRegion();
  // A frame decoded straight with nothing around or over it needs no painter.
  if (straight && around.isEmpty() && unavailable_.isEmpty() && InsetPlace().isEmpty()) return;
  QPainter painter(this);
  if (!straight) {
    painter.drawImage(event->rect(), surface_, event->rect());
  } else if (!around.isEmpty()) {
    painter.setClipRegion(around);
    painter.drawImage(event->rect(), surface_, event->rect());
    painter.setClipping(false);
  }
  const imaging::RgbView image{image_.Pixels.data(), image_.Width, image_.Height,
                               static_cast<int>(image_.Stride()), imaging::PixelLayout::Rgb888};
  const imaging::RgbView* decoded = showingImage_ ? &image : shown_.Decoded();
  if (const QRect inset = InsetPlace(); !inset.isEmpty() && decoded != nullptr) {
    // The whole frame, with the part shown outlined: sampled, not averaged,
    // as it is drawn again with every frame.
    if (inset_.size() != inset.size()) inset_ = QImage(inset.size(), QImage::Format_RGB32);
    imaging::DrawSampled(*decoded, ViewOf(inset_));
    painter.drawImage(inset.topLeft(), inset_);
    const QSizeF frameSize(view_.Frame());
    // Opaque: a see-through pen costs Qt more than the whole picture.
    painter.setPen(QColor(160, 160, 160));
    painter.drawRect(inset.adjusted(-1, -1, 0, 0));
    const QRectF shown = view_.VisibleFrame();
    const double across = inset.width() / frameSize.width();
    const double down = inset.height() / frameSize.height();
    painter.setPen(Qt::yellow);
    painter.drawRect(QRectF(inset.x() + shown.x() * across, inset.y() + shown.y() * down, shown.width() * across,
                            shown.height() * down)
                         .adjusted(0, 0, -1, -1));
  }
  if (unavailable_.isEmpty()) return;
  // Black at alpha 128 leaves at most 127/255 of each channel.
  painter.fillRect(rect(), QColor(0, 0, 0, 128));
  QFont font = painter.font();
  font.setPixelSize(std::max(12, std::min(height(), 288) / 16));
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, unavailable_);
}

void PictureCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    pressedAt_ = event->position().toPoint();
    lastAt_ = *pressedAt_;
    panned_ = false;
  }
  QWidget::mousePressEvent(event);
}

void PictureCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!pressedAt_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
  const QPoint at = event->position().toPoint();
  if (!panned_) {
    // A hand's tremor in a click is not a drag.
    if (!view_.Zoomed() || (at - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
    panned_ = true;
  }
  view_.Pan(at - lastAt_);
  lastAt_ = at;
  ViewMoved();
}

void PictureCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && pressedAt_) {
    const bool click = !panned_;
    pressedAt_.reset();
    panned_ = false;
    if (view_.Zoomed()) setCursor(Qt::OpenHandCursor);
    if (click) emit clicked();
  }
  QWidget::mouseReleaseEvent(event);
}

void PictureCanvas::wheelEvent(QWheelEvent* event) {
  if (ShownWidth() <= 0) return QWidget::wheelEvent(event);
  // A notch is 120; a touchpad's finer turns add up to one.
  wheelAngle_ += event->angleDelta().y();
  const int notches = wheelAngle_ / 120;
  wheelAngle_ -= notches * 120;
  if (notches != 0) Step(notches, event->position());
  event->accept();
}

void PictureCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (surface_.size() == size()) return;
  QImage resized(size(), QImage::Format_RGB32);
  resized.fill(Qt::white);
  surface_.swap(resized);
  view_.SetArea(size());
  if (ShownWidth() <= 0) {
    // Before the first frame the surface shows what it showed, at the new size.
    QPainter(&surface_).drawImage(0, 0, resized);
  }
  ViewMoved();
}

}  // namespace kesto::desktop
