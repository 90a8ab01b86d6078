// kesto-averaging-bench: what averaging the frames around the shown one
// costs a step forward against showing one frame, and what the picture
// adjustments cost a shown frame; printed as one table.
//
//   kesto-averaging-bench [FRAMES]      steps forward, 300 unless given
//
// Footage of a still camera from the fixture library, written as a
// recording in a temporary folder and read from the page cache. Each step
// asks the averager for the next frame, as playing or stepping does; one
// frame is the same averager asked for one, which reads and decodes it at
// its own size. Qt-free, so it builds without the window.
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/results_table.h"
#include "imaging/adjustments.h"
#include "jobs/frame_averager.h"
#include "recording/frame_reader.h"
#include "tests/support/still_scene.h"
#include "tests/support/temp_folder.h"

namespace kesto::bench {
namespace {

constexpr int Repetitions = 5;
constexpr double AverageLimit = 2.5;

std::string Ms(double seconds) { return Fixed(seconds * 1000, 3) + " ms"; }

// Processor time a step takes, the median of the runs, stepping through
// frames one after another with count frames averaged.
double StepCost(recording::ReadableRecording& recording, int count, int steps) {
  std::vector<double> runs;
  for (int run = 0; run < Repetitions; ++run) {
    jobs::FrameAverager averager(recording.Reader(), recording.TotalFrames());
    // The first window is decoded whole before the timing, as it is once
    // when averaging is switched on.
    if (const auto first = averager.Average(count, count); !first.Ok()) throw std::runtime_error(first.Error());
    const double start = ThreadCpuSeconds();
    for (int step = 1; step <= steps; ++step) {
      if (const auto next = averager.Average(count + step, count); !next.Ok()) throw std::runtime_error(next.Error());
    }
    runs.push_back((ThreadCpuSeconds() - start) / steps);
  }
  return Median(runs);
}

double AdjustCost(const imaging::RgbImage& picture, const imaging::Adjustments& adjust) {
  std::vector<double> runs;
  for (int run = 0; run < Repetitions; ++run) {
    imaging::RgbImage copy = picture;
    const double start = ThreadCpuSeconds();
    imaging::ApplyAdjustments(adjust, copy);
    runs.push_back(ThreadCpuSeconds() - start);
  }
  return Median(runs);
}

void Run(int steps) {
  std::vector<ResultRow> rows;
  const testing::TempFolder root;
  for (const auto& [width, height] : {std::pair{352, 288}, std::pair{640, 480}}) {
    testing::StillScene scene;
    scene.Width = width;
    scene.Height = height;
    const std::string folder = root / (std::to_string(width) + "x" + std::to_string(height) + "/");
    std::filesystem::create_directories(folder);
    if (!testing::WriteStillRecording(folder,
                                      testing::StillSceneSlots(scene, steps + 2 * jobs::FrameAverager::MaxFrames))) {
      throw std::runtime_error(folder + ": cannot write");
    }
    recording::ReadableRecording recording;
    if (recording.Open(folder) == recording::OpenUnknown) throw std::runtime_error(folder + ": does not open");
    const std::string size = std::to_string(width) + " × " + std::to_string(height);
    const double one = StepCost(recording, 1, steps);
    const double eight = StepCost(recording, 8, steps);
    rows.push_back({"a step forward averaging 8 frames, " + size + ", against showing one", Ms(eight), Ms(one),
                    eight / one, "≤ " + Fixed(AverageLimit, 1) + "×", eight / one <= AverageLimit});

    jobs::FrameAverager averager(recording.Reader(), recording.TotalFrames());
    const imaging::RgbImage frame = *averager.Average(0, 1)->Picture;
    imaging::Adjustments levels;
    levels.AutoLevels = true;
    levels.Gamma = 1.5;
    imaging::Adjustments sharp;
    sharp.SharpenAmount = 1;
    rows.push_back({"automatic levels and gamma on one frame, " + size,
                    Ms(AdjustCost(frame, levels)),
                    Ms(one),
                    {},
                    "reported",
                    {}});
    rows.push_back(
        {"sharpening (radius 1) one frame, " + size, Ms(AdjustCost(frame, sharp)), Ms(one), {}, "reported", {}});
  }
  std::cout << "Processor time per step, the median of " << Repetitions << " runs of " << steps
            << " steps; the reference is reading and decoding one frame at its own size.\n";
  PrintTable(std::cout, rows);
}

}  // namespace
}  // namespace kesto::bench

int main(int argc, char** argv) {
  try {
    kesto::bench::Run(argc > 1 ? std::stoi(argv[1]) : 300);
  } catch (const std::exception& error) {
    std::cerr << "kesto-averaging-bench: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
