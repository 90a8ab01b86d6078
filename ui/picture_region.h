// The region events are looked for in, on the main window's picture: drawn
// with Shift and a drag, cleared with Shift and a click, kept per recording
// folder between runs and outlined over the picture at any zoom.
#pragma once

#include <QFrame>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "desktop/picture_canvas.h"
#include "jobs/activity.h"
#include "player/player.h"

namespace kesto::ui {

class RegionDrawer : public QObject {
  Q_OBJECT

 public:
  // outline is drawn over canvas, a sibling of it; changed runs whenever the
  // player has been given another region.
  RegionDrawer(desktop::PictureCanvas& canvas, QFrame& outline, player::Player& player,
               std::function<void()> changed, QObject* parent = nullptr);

  // The region kept for the recording folder, given to the player and
  // outlined; none when none is kept.
  void Restore(const std::string& folder);
  // Gives the player the region, in the frame's own pixels, keeps it for
  // folder and outlines it; none clears it.
  void Use(std::optional<jobs::PictureRegion> region);
  // The outline again, where the view now shows the region.
  void Outline();

  // The settings key a folder's region is kept under.
  static QString SettingKey(const std::string& folder);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The frame's size (the picture's first size before any frame).
  QSize FrameSize() const;

  desktop::PictureCanvas& canvas_;
  QFrame& outline_;
  player::Player& player_;
  std::function<void()> changed_;
  std::string folder_;
  std::optional<QPoint> start_;  // where a Shift-drag began, in the canvas
};

}  // namespace kesto::ui
