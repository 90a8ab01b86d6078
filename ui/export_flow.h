// Exporting the marked stretch of the open recording from the main window:
// a video through the export dialog and the save dialog, or its pictures
// into a chosen folder; the job runs on a worker thread behind a progress
// dialog, and a box says how it went.
#pragma once

#include <string>

#include "player/player.h"

class QWidget;

namespace kesto::ui {

class ExportFlow {
 public:
  // owner parents the dialogs; window's boxes say how an export went.
  ExportFlow(QWidget* owner, player::PlayerWindow& window, player::Player& player);

  // Each exports from the recording the player has open, opened from
  // recordingPath; playback stops first. Without a recording the player
  // says so and nothing asks.
  void Video(const std::string& recordingPath);
  void Pictures(const std::string& recordingPath);

 private:
  QWidget* owner_;
  player::PlayerWindow& window_;
  player::Player& player_;
};

}  // namespace kesto::ui
