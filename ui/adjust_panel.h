// The "调整画面" panel beside the main window: brightness, contrast, gamma,
// automatic levels, sharpening and the frames averaged around the shown
// one, each bound to the player, which shows the change at once; "恢复原样"
// puts them back, "平滑放大" blends the zoomed pixels. Not modal: the main
// window and playback go on beside it.
#pragma once

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>
#include <functional>

#include "player/player.h"

namespace kesto::ui {

class AdjustPanel : public QWidget {
  Q_OBJECT

 public:
  // A window of its own over owner; setSmooth turns the picture's smooth
  // enlarging on or off.
  AdjustPanel(player::Player& player, std::function<void(bool)> setSmooth, QWidget* owner);

  // The controls as the player's adjustments are now.
  void Refresh();

  QCheckBox* AutoLevels = nullptr;
  QDoubleSpinBox* Brightness = nullptr;
  QDoubleSpinBox* Contrast = nullptr;
  QDoubleSpinBox* Gamma = nullptr;
  QDoubleSpinBox* SharpenAmount = nullptr;
  QDoubleSpinBox* SharpenRadius = nullptr;
  QSpinBox* Average = nullptr;
  QCheckBox* Smooth = nullptr;
  QPushButton* Reset = nullptr;

 private:
  // The controls' values to the player.
  void Changed();

  player::Player& player_;
  std::function<void(bool)> setSmooth_;
  bool refreshing_ = false;  // the controls are being set from the player
};

}  // namespace kesto::ui
