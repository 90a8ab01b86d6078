// Exporting the marked stretch of the open recording from the main window:
// a video through the export dialog and the save dialog, or its pictures
// into a new folder inside a chosen one; the job runs on a worker thread
// behind a progress dialog, and a box says how it went. The dialogs start
// where the user exported to last, never in the recording's folder; a place
// that takes no file brings its dialog back, every choice kept.
#pragma once

#include <QString>
#include <string>
#include <utility>
#include <vector>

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
  // Says that where could not be written, with details (the job's words).
  void WriteFailed(const QString& where, const QString& details);
  void WriteFailed(const QString& where, const std::string& details);

  // Keeps what an export wrote, with each file's SHA-256 read back from
  // the disk on a worker, in the recording's record of what was made from it.
  void Remember(const std::string& kind, const std::vector<std::pair<std::string, recording::FrameSpan>>& files);

  QWidget* owner_;
  player::PlayerWindow& window_;
  player::Player& player_;
};

}  // namespace kesto::ui
