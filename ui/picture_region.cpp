// The region drawn on the picture: the Shift-drag, the outline through the
// view, and the setting it is kept in.
#include "ui/picture_region.h"

#include <QByteArray>
#include <QMouseEvent>
#include <QSettings>
#include <cmath>

#include "desktop/file_names.h"
#include "desktop/qt_text.h"

namespace kesto::ui {
namespace {

const QString RegionKey = QStringLiteral("region/");

// A kept region read by kesto-tag's rule; one it refuses (a hand-edited or
// damaged setting) is dropped.
std::optional<jobs::PictureRegion> RegionFromText(const QString& text) {
  const auto region = jobs::PictureRegion::Parse(text.toStdString());
  if (!region.Ok()) return std::nullopt;
  return *region;
}

// A drag shorter than this either way is a click, which clears the region.
constexpr int ShortestDrag = 4;

}  // namespace

RegionDrawer::RegionDrawer(desktop::PictureCanvas& canvas, QFrame& outline, player::Player& player,
                           std::function<void()> changed, QObject* parent)
    : QObject(parent), canvas_(canvas), outline_(outline), player_(player), changed_(std::move(changed)) {
  canvas_.installEventFilter(this);
  connect(&canvas_, &desktop::PictureCanvas::viewChanged, this, [this] {
    if (!start_) Outline();
  });
}

QString RegionDrawer::SettingKey(const std::string& folder) {
  // QSettings takes '/' for a group: the folder is kept as one key, made of
  // its bytes, which need not be text.
  const QByteArray absolute = QByteArray::fromStdString(desktop::AbsolutePathBytes(folder));
  return RegionKey + QString::fromLatin1(absolute.toBase64(QByteArray::Base64UrlEncoding));
}

void RegionDrawer::Restore(const std::string& folder) {
  folder_ = folder;
  player_.SetRegion(RegionFromText(QSettings().value(SettingKey(folder_)).toString()));
  Outline();
}

void RegionDrawer::Use(std::optional<jobs::PictureRegion> region) {
  player_.SetRegion(region);
  QSettings settings;
  const QString key = SettingKey(folder_);
  if (region) {
    settings.setValue(key, desktop::Q(region->Text()));
  } else {
    settings.remove(key);
  }
  Outline();
  if (changed_) changed_();
}

QSize RegionDrawer::FrameSize() const { return canvas_.View().Frame(); }

void RegionDrawer::Outline() {
  const auto& region = player_.Region();
  if (!region) {
    outline_.hide();
    return;
  }
  // From the frame's pixels through the view to the canvas's, then to the
  // outline's parent; the part out of sight is cut off.
  const desktop::PictureView& view = canvas_.View();
  const QRectF inArea = view.ToArea(QRectF(region->X, region->Y, region->Width, region->Height));
  const QRect drawn(QPoint(static_cast<int>(std::lround(inArea.left())), static_cast<int>(std::lround(inArea.top()))),
                    QPoint(static_cast<int>(std::lround(inArea.right())) - 1,
                           static_cast<int>(std::lround(inArea.bottom())) - 1));
  const QRect shown = drawn & canvas_.rect();
  if (shown.isEmpty()) {
    outline_.hide();
    return;
  }
  outline_.setGeometry(shown.translated(canvas_.pos()));
  outline_.show();
  outline_.raise();
}

bool RegionDrawer::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &canvas_) return QObject::eventFilter(watched, event);
  const auto type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) {
    return false;
  }
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint at = mouse->position().toPoint();
  if (type == QEvent::MouseButtonPress) {
    if (mouse->button() != Qt::LeftButton || !(mouse->modifiers() & Qt::ShiftModifier)) return false;
    if (!player_.GuardLoaded()) return true;
    start_ = at;
    return true;  // no snapshot, no pan
  }
  if (!start_) return false;
  // Drawn over the part of the area the frame covers, then taken in the
  // frame's own pixels through the view.
  const desktop::PictureView& view = canvas_.View();
  const QRect covered = view.DrawnArea();
  const QRect drawn = QRect(*start_, at).normalized() & covered;
  if (type == QEvent::MouseMove) {
    outline_.setGeometry(drawn.translated(canvas_.pos()));
    outline_.show();
    outline_.raise();
    return true;
  }
  start_.reset();
  if (drawn.width() < ShortestDrag || drawn.height() < ShortestDrag) {
    Use(std::nullopt);
    return true;
  }
  const QRectF inFrame = view.ToFrame(QRectF(drawn.left(), drawn.top(), drawn.width(), drawn.height()));
  const QSize frame = FrameSize();
  const int x0 = std::clamp(static_cast<int>(std::lround(inFrame.left())), 0, frame.width());
  const int y0 = std::clamp(static_cast<int>(std::lround(inFrame.top())), 0, frame.height());
  const int x1 = std::clamp(static_cast<int>(std::lround(inFrame.right())), x0, frame.width());
  const int y1 = std::clamp(static_cast<int>(std::lround(inFrame.bottom())), y0, frame.height());
  if (x1 - x0 < 1 || y1 - y0 < 1) {
    Use(std::nullopt);
    return true;
  }
  Use(jobs::PictureRegion{x0, y0, x1 - x0, y1 - y0});
  return true;
}

}  // namespace kesto::ui
