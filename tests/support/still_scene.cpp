/*
 * Draws synthetic camera frames pixel by pixel and turns them into stamped JPEG slots ready to be
 * written as a recording. Each channel value comes from the first thing over the pixel or else the
 * background, is scaled by the frame's gain and then gets noise. Frames share no state, so one can
 * be drawn without those before it.
 */
#include "tests/support/still_scene.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kesto::testing {
namespace {

// Deterministic noise: a small xorshift generator seeded by scene and
// frame, summed four times for a roughly normal spread.
class Noise {
 public:
  // The odd multiplier gives each frame of a seed its own state. A state of zero would stay zero
  // through every Step.
  Noise(unsigned seed, int frame) : state_(0x9E3779B97F4A7C15ull ^ (std::uint64_t{seed} << 32) ^ static_cast<std::uint64_t>(frame + 1) * 0xBF58476D1CE4E5B9ull) {}
  // Zero mean, unit spread.
  double Next() {
    double sum = 0;
    // The top 53 bits scaled by 2^-53 give a number from 0 up to but not including 1.
    for (int i = 0; i < 4; ++i) sum += static_cast<double>(Step() >> 11) * (1.0 / 9007199254740992.0);
    // The sum has mean 2, and the factor is the square root of 3, so results stay within about
    // 3.47 of zero.
    return (sum - 2.0) * 1.7320508;  // four uniforms: variance 1/3
  }

 private:
  std::uint64_t Step() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  std::uint64_t state_;
};

// The empty scene, mid-tones only so that exposure changes never clip: a
// sky gradient, a wall with windows, ground with stripes, a pole.
double Background(int x, int y, int width, int height, int channel) {
  const double tint = 1.0 + 0.06 * (channel - 1);
  if (y < height / 3) return (150 + 30.0 * y / height + 6 * std::sin(x * 0.05)) * tint;
  if (x > width / 8 && x < width / 2 && y < height * 2 / 3) {
    // Windows are 12 by 14 pixels, repeating every 36 across and 42 down.
    const bool window = (x / 12) % 3 == 1 && (y / 14) % 3 == 1;
    return (window ? 70.0 : 125.0 + 10 * std::sin(y * 0.3)) * tint;
  }
  if (x > width * 3 / 4 && x < width * 3 / 4 + 6) return 60 * tint;
  return (100 + 12 * std::sin(x * 0.11 + y * 0.07) + ((y / 6) % 2) * 8) * tint;
}

}  // namespace

writer::RgbPicture DrawStillFrame(const StillScene& scene, int frame) {
  writer::RgbPicture picture{scene.Width, scene.Height,
                             std::vector<std::uint8_t>(static_cast<std::size_t>(scene.Width) * scene.Height * 3)};
  double gain = 1 + scene.GainPerFrame * frame;
  // The step adds to the drift: 0.01 a frame and a step of 0.2 at frame 10 give 1.3 there.
  if (scene.GainStepFrame >= 0 && frame >= scene.GainStepFrame) gain += scene.GainStep;
  Noise noise(scene.Seed, frame);
  std::uint8_t* out = picture.Rgb.data();
  for (int y = 0; y < scene.Height; ++y) {
    for (int x = 0; x < scene.Width; ++x) {
      // The first thing over this pixel, if any: dark with a light check.
      const SceneThing* over = nullptr;
      for (const SceneThing& thing : scene.Things) {
        if (frame < thing.FirstFrame || frame > thing.LastFrame) continue;
        // A thing with X 10 and StepX 8 that starts at frame 10 has its left edge at 26 in frame
        // 12.
        const int left = thing.X + thing.StepX * (frame - thing.FirstFrame);
        const int top = thing.Y + thing.StepY * (frame - thing.FirstFrame);
        if (x >= left && x < left + thing.Width && y >= top && y < top + thing.Height) {
          over = &thing;
          break;
        }
      }
      for (int c = 0; c < 3; ++c) {
        // The check is fixed to the picture, not to the thing, so a moving box uncovers it rather
        // than carrying it along.
        const double value = over != nullptr ? 35.0 + 25 * (((x / 8) + (y / 8)) % 2) + 10 * c
                                             : Background(x, y, scene.Width, scene.Height, c);
        *out++ = static_cast<std::uint8_t>(std::clamp(std::lround(value * gain + scene.NoiseSigma * noise.Next()), 0L, 255L));
      }
    }
  }
  return picture;
}

std::vector<writer::SlotSpec> StillSceneSlots(const StillScene& scene, int count) {
  std::vector<writer::SlotSpec> slots;
  for (int n = 0; n < count; ++n) {
    int seconds = n / scene.FramesPerSecond;
    // Jumps add up: at 4 frames a second, frame 9 with a jump of 60 from frame 8 lies 62 seconds
    // in.
    for (const auto& [from, jump] : scene.StampJumps) seconds += n >= from ? jump : 0;
    // Fifteen hours after 09:00 is midnight, where the date would have to change.
    if (seconds >= 15 * 3600) throw std::invalid_argument("still scenes are stamped within the day");
    writer::SlotSpec slot;
    slot.Stamp = {10, 4, 1, static_cast<std::uint8_t>(9 + seconds / 3600), static_cast<std::uint8_t>(seconds / 60 % 60),
                  static_cast<std::uint8_t>(seconds % 60)};
    slot.Jpeg = writer::EncodeJpeg(DrawStillFrame(scene, n), scene.Quality);
    slots.push_back(std::move(slot));
  }
  return slots;
}

bool WriteStillRecording(const std::string& folder, const std::vector<writer::SlotSpec>& slots) {
  return writer::WriteIndex(folder, writer::SingleFileIndex(static_cast<std::uint32_t>(slots.size()))) &&
         writer::WriteDataFile(writer::DataFilePath(folder, 0), slots);
}

}  // namespace kesto::testing
