// The report of the open recording from the main window (jobs/report_job.h):
// a save dialog that starts in the user's Documents, never beside the
// recording, the report gathered behind a progress dialog with its cancel,
// written as a PDF (report/report_drawing.h, linked here directly) or as
// an HTML page to a new file, never over one, and a box that says so.
#pragma once

#include <string>

#include "player/player.h"

class QWidget;

namespace kesto::ui {

class ReportFlow {
 public:
  // owner parents the dialogs; window's boxes say how it went.
  ReportFlow(QWidget* owner, player::PlayerWindow& window, player::Player& player);

  // Reports on the recording the player has open, opened from
  // recordingPath; playback stops first. Without a recording the player
  // says so and nothing asks.
  void Run(const std::string& recordingPath);

 private:
  QWidget* owner_;
  player::PlayerWindow& window_;
  player::Player& player_;
};

}  // namespace kesto::ui
