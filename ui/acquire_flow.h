// Copying the open recording's folder from the main window into a new or
// empty folder, each file hashed as it is read and the copy read back and
// compared (jobs/acquire_job.h): a folder dialog that starts in the user's
// Documents, never on the card, the copy behind a progress dialog with its
// cancel, and a box that says how it went and offers to show the copy.
#pragma once

#include <string>

#include "player/player.h"

class QWidget;

namespace kesto::ui {

class AcquireFlow {
 public:
  // owner parents the dialogs; window's boxes say how the copy went.
  AcquireFlow(QWidget* owner, player::PlayerWindow& window, player::Player& player);

  // Copies the folder of the recording the player has open, opened from
  // recordingPath; playback stops first. Without a recording the player
  // says so and nothing asks.
  void Run(const std::string& recordingPath);

 private:
  QWidget* owner_;
  player::PlayerWindow& window_;
  player::Player& player_;
};

}  // namespace kesto::ui
