#include "desktop/window_place.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace kesto::desktop {

QPoint PlaceInside(std::optional<QPoint> wanted, QSize size, const QRect& available) {
  if (available.isEmpty()) return wanted.value_or(QPoint());
  const auto axis = [](std::optional<int> at, int length, int start, int room) {
    if (length >= room) return start;
    if (!at) return start + (room - length) / 2;
    return std::clamp(*at, start, start + room - length);
  };
  return {axis(wanted ? std::optional(wanted->x()) : std::nullopt, size.width(), available.x(), available.width()),
          axis(wanted ? std::optional(wanted->y()) : std::nullopt, size.height(), available.y(), available.height())};
}

QRect AvailableRoomAt(QPoint point) {
  const QScreen* screen = QGuiApplication::screenAt(point);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen == nullptr ? QRect() : screen->availableGeometry();
}

}  // namespace kesto::desktop
