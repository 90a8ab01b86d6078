// kesto-export-bench: kesto-tag's MJPEG export of a recording against
// ffmpeg's stream copy of the same JPEG frames into the same container,
// both run as programs and timed on the wall clock; printed as one table.
//
//   kesto-export-bench KESTO_TAG [FRAMES]      FRAMES 10,000 unless given
//
// Footage of a still camera from the fixture library at the recorder's
// 352 x 288, written as a recording in a temporary folder; both sides read
// from the page cache after a warm-up run. ffmpeg's start-up is taken out
// of its figure (a copy of the first frame alone is timed and subtracted),
// kesto-tag's is left in. Qt-free, so it builds without the window.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/results_table.h"
#include "os/processors.h"
#include "tests/support/child_process.h"
#include "tests/support/still_scene.h"
#include "tests/support/temp_folder.h"

namespace kesto::bench {
namespace {

constexpr int Repetitions = 7;
constexpr double WallLimit = 3.0;

std::string Ms(double seconds) { return Fixed(seconds * 1000, 1) + " ms"; }

// The median wall time of running arguments, once first to warm the page
// cache; out is removed before each run, as both sides refuse to overwrite.
double MedianWall(const std::vector<std::string>& arguments, const std::string& out) {
  std::vector<double> wall;
  for (int rep = 0; rep <= Repetitions; ++rep) {
    std::filesystem::remove(out);
    const testing::ChildResult run = testing::RunChild({arguments, testing::Stream::Null(), testing::Stream::Null(),
                                                        testing::Stream::Null()});
    if (run.ExitCode != 0) {
      throw std::runtime_error(arguments[0] + " failed (status " + std::to_string(run.ExitCode) + ")");
    }
    if (rep > 0) wall.push_back(run.WallSeconds);
  }
  return Median(wall);
}

void WriteFrames(const std::string& path, const std::vector<writer::SlotSpec>& slots, std::size_t count) {
  std::ofstream out(path, std::ios::binary);
  for (std::size_t i = 0; i < count; ++i) {
    out.write(reinterpret_cast<const char*>(slots[i].Jpeg.data()), static_cast<std::streamsize>(slots[i].Jpeg.size()));
  }
  if (!out) throw std::runtime_error(path + ": cannot write");
}

std::vector<std::string> FfmpegCopy(const std::string& frames, const std::string& out) {
  return {"ffmpeg", "-nostdin", "-v", "error", "-f", "mjpeg", "-i", frames, "-c", "copy", out};
}

}  // namespace
}  // namespace kesto::bench

int main(int argc, char** argv) {
  using namespace kesto::bench;
  namespace testing = kesto::testing;
  try {
    if (argc < 2) throw std::invalid_argument("usage: kesto-export-bench KESTO_TAG [FRAMES]");
    const std::string tag = argv[1];
    const int frames = argc > 2 ? std::stoi(argv[2]) : 10'000;
    if (frames < 100) throw std::invalid_argument("at least 100 frames");
    const testing::TempFolder root;
    std::cerr << "footage of " << frames << " frames...\n";
    testing::StillScene scene;
    for (int start = 50; start + 40 < frames; start += 300) {
      scene.Things.push_back({start, start + 35, 0, 144, 8, 0, 35, 48});
    }
    const auto slots = testing::StillSceneSlots(scene, frames);
    const std::string folder = root / "recording/";
    std::filesystem::create_directories(folder);
    if (!testing::WriteStillRecording(folder, slots)) throw std::runtime_error(folder + ": cannot write");
    WriteFrames(root / "frames.mjpeg", slots, slots.size());
    WriteFrames(root / "first.mjpeg", slots, 1);

    std::cerr << "export...\n";
    const double ours = MedianWall({tag, "export", folder, root / "ours.mkv"}, root / "ours.mkv");
    std::cerr << "ffmpeg -c copy...\n";
    const double copy = MedianWall(FfmpegCopy(root / "frames.mjpeg", root / "copy.mkv"), root / "copy.mkv");
    const double start = MedianWall(FfmpegCopy(root / "first.mjpeg", root / "first.mkv"), root / "first.mkv");
    const double reference = std::max(copy - start, 1e-6);
    const std::string figure = "MJPEG export of " + std::to_string(frames) + " frames 352x288 to .mkv, " +
                               std::to_string(kesto::os::UsableProcessors()) + " processors, wall time (median of " +
                               std::to_string(Repetitions) + ")";
    PrintTable(std::cout, {{figure, Ms(ours),
                            "ffmpeg -f mjpeg -c copy " + Ms(reference) + " (" + Ms(copy) + " less its start " +
                                Ms(start) + ")",
                            ours / reference, "ratio <= " + Fixed(WallLimit, 1), ours / reference <= WallLimit}});
  } catch (const std::exception& e) {
    std::cerr << "kesto-export-bench: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
