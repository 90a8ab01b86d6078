// Footage of a still camera for the activity search's tests and benchmarks:
// a fixed scene with edges and texture, sensor noise, exposure that drifts
// or jumps, and things that walk across, are left or are taken away; each
// frame encoded as the recorder does, so JPEG noise comes on top. The same
// scene and frame number always give the same picture.
#pragma once

#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "writer/recording_writer.h"
#include "writer/test_picture.h"

namespace kesto::testing {

// A dark, patterned box in the scene from FirstFrame to LastFrame, moving
// StepX, StepY pixels a frame from (X, Y) at FirstFrame.
struct SceneThing {
  int FirstFrame = 0;
  int LastFrame = INT_MAX;
  int X = 0;
  int Y = 0;
  int StepX = 0;
  int StepY = 0;
  int Width = 32;
  int Height = 48;
};

struct StillScene {
  int Width = 352;
  int Height = 288;
  unsigned Seed = 1;
  double NoiseSigma = 3;  // sensor noise, levels of 255, each pixel and channel
  // Exposure: the picture's gain grows by GainPerFrame each frame, and by
  // GainStep at once from frame GainStepFrame on (none when negative).
  double GainPerFrame = 0;
  int GainStepFrame = -1;
  double GainStep = 0;
  std::vector<SceneThing> Things;
  int FramesPerSecond = 4;
  // Stamp jumps: from frame .first on, stamps lie .second seconds later.
  std::vector<std::pair<int, int>> StampJumps;
  int Quality = 75;
};

writer::RgbPicture DrawStillFrame(const StillScene& scene, int frame);

// Frames 0 .. count - 1 as slots, frame n stamped n / FramesPerSecond
// seconds (and the jumps before it) after 2010/04/01 09:00:00.
std::vector<writer::SlotSpec> StillSceneSlots(const StillScene& scene, int count);

// Writes the slots as a recording of one data file into folder (ending in
// '/'); false when a write fails.
bool WriteStillRecording(const std::string& folder, const std::vector<writer::SlotSpec>& slots);

}  // namespace kesto::testing
