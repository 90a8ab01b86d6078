/*
 * Works out top-left corners that keep a window within one screen's available area. PlaceBeside
 * picks a side of the owner, on the screen under the owner's centre, and leaves the final
 * correction to PlaceInside, which treats each axis separately.
 */
#include "desktop/window_place.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace kesto::desktop {

QPoint PlaceInside(std::optional<QPoint> wanted, QSize size, const QRect& available) {
  if (available.isEmpty()) return wanted.value_or(QPoint());
  const auto axis = [](std::optional<int> at, int length, int start, int room) {
    // Tested before the clamp, whose upper bound would otherwise fall below start, which
    // std::clamp does not allow.
    if (length >= room) return start;
    if (!at) return start + (room - length) / 2;
    // With start 100, room 800 and length 300, a wanted 750 becomes 600.
    return std::clamp(*at, start, start + room - length);
  };
  return {axis(wanted ? std::optional(wanted->x()) : std::nullopt, size.width(), available.x(), available.width()),
          axis(wanted ? std::optional(wanted->y()) : std::nullopt, size.height(), available.y(), available.height())};
}

void PlaceBeside(QWidget& window, const QWidget& owner) {
  constexpr int Gap = 8;
  const QRect frame = owner.frameGeometry();
  // Not shown yet, the window has no size of its own: the size it will take.
  const QSize size = window.isVisible() ? window.frameGeometry().size() : window.sizeHint().expandedTo(window.size());
  QPoint place(frame.right() + Gap, frame.top());
  const QRect room = AvailableRoomAt(frame.center());
  // The left side may lack room too; PlaceInside then shifts the window back, possibly over the
  // owner.
  if (place.x() + size.width() > room.right()) place.setX(frame.left() - size.width() - Gap);
  window.move(PlaceInside(place, size, room));
}

QRect AvailableRoomAt(QPoint point) {
  const QScreen* screen = QGuiApplication::screenAt(point);
  // A point outside every screen gives null, as when the owner's centre is dragged off the
  // desktop.
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen == nullptr ? QRect() : screen->availableGeometry();
}

}  // namespace kesto::desktop
