// Where a window goes so that the whole of it is on a screen: the place
// asked for when it fits there, else the nearest place that does.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

namespace kesto::desktop {

// The top left corner for a window of size (its frame included) wanted at
// wanted, inside available (a screen's room for windows): wanted moved
// the least that keeps the window inside; with nothing wanted, or a window
// larger than the room, centred in it (a larger one at the room's top left
// rather than past it, its title bar reachable).
QPoint PlaceInside(std::optional<QPoint> wanted, QSize size, const QRect& available);

// Moves window, a companion of owner (a panel, a list), beside owner's
// right edge, or beside its left one when the screen has no room on the
// right; whole on the screen either way.
void PlaceBeside(QWidget& window, const QWidget& owner);

// The room for windows of the screen that holds point, else of the primary
// screen; empty without a screen.
QRect AvailableRoomAt(QPoint point);

}  // namespace kesto::desktop
