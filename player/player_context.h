// The player's process-wide state: what is open, where navigation stands,
// the pace, the position-bar scale and the paths it works with.
#pragma once

#include <cstdint>
#include <string>

namespace kesto::player {

enum PlayerState { StateIdle = 0, StateLoaded = 1 };

// What ShowFrame reports.
enum FrameStatus { FrameOk = 0, FrameBad = 1, FrameReadError = 3 };

struct PlayerContext {
  PlayerState State = StateIdle;
  std::int32_t CurrentFrame = 0;
  // Frame last handed to the frame display; -1 for none since the last open.
  std::int32_t LastShownFrame = -1;
  std::int32_t SpeedStep = 0;  // 0 fastest .. 10 slowest
  float BarScale = 0.0f;       // frames per position-bar step
  bool SuppressBarChange = false;
  bool Capturing = false;
  std::string TempPicturePath;
  std::string CaptureDir;       // ends in '/'
  std::string CaptureBaseName;  // names the picture in the temporary file
};

}  // namespace kesto::player
