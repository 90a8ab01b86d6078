// kesto-bench: the player's speed and memory against yardsticks measured in
// the same run, printed as one table.
//
//   kesto-bench run DATA_DIR           everything; recordings are kept in DATA_DIR
//   kesto-bench display DATA_DIR W H   ShowFrame alone, then libjpeg alone, over 2,000 frames
//   kesto-bench play DATA_DIR W H      the fastest playback alone
//   kesto-bench memory FOLDER FRAMES   one memory run (started by "run" in a fresh process)
//
// "display" and "play" are for running under a profiler.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_recordings.h"
#include "bench/bench_window.h"
#include "bench/display_bench.h"
#include "bench/measure.h"
#include "bench/memory_bench.h"
#include "bench/open_bench.h"
#include "bench/peer_bench.h"
#include "bench/playback_bench.h"
#include "bench/reference_decoder.h"
#include "bench/results_table.h"
#include "platform/application.h"

namespace kesto::bench {
namespace {

constexpr int Frames = 2000;
constexpr unsigned RandomSeed = 20240101;
constexpr int PeerRepetitions = 5;
constexpr int PlaybackRepetitions = 3;
constexpr int OpenRepetitions = 9;
constexpr double IdleSeconds = 10;

struct Size {
  int Width;
  int Height;
  // The picture area's own size carries the targets; the other is reported.
  bool Targeted;
  int DisplayRepetitions;
};
constexpr Size Sizes[] = {{352, 288, true, 5}, {640, 480, false, 3}};
constexpr const Size& AreaSize = Sizes[0];

std::string Name(const Size& size) { return std::to_string(size.Width) + "x" + std::to_string(size.Height); }
std::string Ms(double seconds) { return Fixed(seconds * 1000, 3) + " ms"; }

std::optional<bool> MetIf(bool targeted, bool met) { return targeted ? std::optional<bool>(met) : std::nullopt; }

// A row of ours against a reference where lower is better.
ResultRow CostRow(const std::string& figure, double ours, const std::string& reference, double theirs,
                  double limit, bool targeted) {
  const double ratio = ours / theirs;
  return {figure, Ms(ours), reference + " " + Ms(theirs), ratio, "ratio <= " + Fixed(limit, 2),
          MetIf(targeted, ratio <= limit)};
}

struct SizeResults {
  std::vector<ResultRow> Display;
  std::vector<ResultRow> Peer;
  ResultRow Waiting;
  double DisplaySeconds = 0;  // ShowFrame in playback order
};

SizeResults MeasureSize(BenchWindow& window, const Ring& ring, const Size& size) {
  std::cerr << "frame display " << Name(size) << "...\n";
  window.Open(ring.Folder);
  const auto inOrder = PlaybackOrder(1, Frames);
  const auto atRandom = RandomOrder(ring.TotalFrames, Frames, RandomSeed);
  const DisplayCost ordered = MeasureDisplay(window, ring, inOrder, size.DisplayRepetitions);
  const DisplayCost random = MeasureDisplay(window, ring, atRandom, size.DisplayRepetitions);
  const std::string prefix = "Frame display " + Name(size) + ", ";

  SizeResults results;
  results.DisplaySeconds = ordered.Ours;
  results.Display.push_back(CostRow(prefix + "playback order, processor time per frame", ordered.Ours, "libjpeg",
                                    ordered.Reference, 1.25, size.Targeted));
  results.Display.push_back(CostRow(prefix + "random order, processor time per frame", random.Ours, "libjpeg",
                                    random.Reference, 1.25, size.Targeted));
  results.Waiting = {prefix + "playback order, wall-clock time per frame", Ms(ordered.OursWall),
                     "processor time " + Ms(ordered.Ours), ordered.OursWall / ordered.Ours, "-", std::nullopt};

  std::cerr << "ffmpeg " << Name(size) << "...\n";
  const double peer = MeasurePeerDecode(ring.Folder, ReadPictures(ring, inOrder), PeerRepetitions);
  results.Peer.push_back(CostRow(prefix + "playback order, against a peer", ordered.Ours, "ffmpeg -threads 1", peer,
                                 1.0, size.Targeted));
  // The floor under the row above: the decode the frame display must do.
  results.Peer.push_back(CostRow("libjpeg alone (the reference above), " + Name(size) + ", against the same peer",
                                 ordered.Reference, "ffmpeg -threads 1", peer, 1.0, false));
  return results;
}

ResultRow FastestPlaybackRow(BenchWindow& window, const Ring& ring, double displaySeconds) {
  std::cerr << "fastest playback...\n";
  window.Open(ring.Folder);
  std::vector<double> rates;
  for (int rep = 0; rep < PlaybackRepetitions; ++rep) rates.push_back(MeasureFastestPlayback(window, Frames));
  const double rate = Median(rates);
  const double limit = 1000.0 / (1.0 + displaySeconds * 1000);
  return {"Fastest playback (SpeedStep 0), " + Name(AreaSize) + ", 2,000 frames, frames per second",
          Fixed(rate, 1), "limit 1000 / (1 + " + Fixed(displaySeconds * 1000, 3) + ") = " + Fixed(limit, 1),
          rate / limit, "ratio >= 0.90", rate / limit >= 0.9};
}

ResultRow DefaultSpeedRow(BenchWindow& window) {
  std::cerr << "playback at the default speed...\n";
  std::vector<double> loads;
  int frames = 0;
  for (int rep = 0; rep < PlaybackRepetitions; ++rep) {
    const IdlePlayback idle = MeasureDefaultSpeedPlayback(window, IdleSeconds);
    loads.push_back(idle.CpuPerWallSecond);
    frames = idle.FramesShown;
  }
  const double load = Median(loads);
  return {"Playback at the default speed (SpeedStep 5) for 10 s, " + std::to_string(frames) +
              " frames, processor s per wall s",
          Fixed(load, 4), "", std::nullopt, "<= 0.03", load <= 0.03};
}

ResultRow OpenRow(const std::string& dataDir) {
  std::cerr << "open...\n";
  const OpenCost open = MeasureOpen(dataDir, OpenRepetitions);
  const double ratio = open.Large / open.Small;
  return {"RecordingSet::Open, four sparse 4 GiB data files, processor time",
          Fixed(open.Large * 1e6, 1) + " us", "four 1 MiB files " + Fixed(open.Small * 1e6, 1) + " us", ratio,
          "ratio <= 1.50, both < 1 ms", ratio <= 1.5 && open.Large < 1e-3 && open.Small < 1e-3};
}

ResultRow MemoryRow(const Ring& ring) {
  std::cerr << "memory " << ring.Width << "x" << ring.Height << "...\n";
  const MemoryGrowth memory = MeasureMemoryGrowth(ring.Folder, Frames);
  const double growth = memory.EndPeakMiB - memory.StartPeakMiB;
  return {"Peak resident memory growth over 2,000 frames played, " + std::to_string(ring.Width) + "x" +
              std::to_string(ring.Height),
          Fixed(growth, 2) + " MiB",
          "VmHWM at start " + Fixed(memory.StartPeakMiB, 1) + " MiB, after " + Fixed(memory.EndPeakMiB, 1) +
              " MiB (VmRSS " + Fixed(memory.EndResidentMiB, 1) + ")",
          std::nullopt, "growth <= 5 MiB", growth <= 5.0};
}

void RunAll(const std::string& dataDir) {
  std::filesystem::create_directories(dataDir);
  std::vector<Ring> rings;
  for (const Size& size : Sizes) rings.push_back(EnsureRing(dataDir, size.Width, size.Height));

  std::vector<ResultRow> display;
  std::vector<ResultRow> peers;
  std::vector<ResultRow> waiting;
  double areaDisplaySeconds = 0;
  std::vector<ResultRow> rows;
  {
    BenchWindow window;
    for (std::size_t i = 0; i < rings.size(); ++i) {
      SizeResults results = MeasureSize(window, rings[i], Sizes[i]);
      display.insert(display.end(), results.Display.begin(), results.Display.end());
      peers.insert(peers.end(), results.Peer.begin(), results.Peer.end());
      waiting.push_back(results.Waiting);
      if (Sizes[i].Targeted) areaDisplaySeconds = results.DisplaySeconds;
    }
    rows = display;
    rows.insert(rows.end(), peers.begin(), peers.end());
    rows.push_back(FastestPlaybackRow(window, rings[0], areaDisplaySeconds));
    rows.push_back(DefaultSpeedRow(window));
  }
  rows.push_back(OpenRow(dataDir));
  for (const Ring& ring : rings) rows.push_back(MemoryRow(ring));
  rows.insert(rows.end(), waiting.begin(), waiting.end());

  PrintTable(std::cout, rows);
}

void DisplayOnly(const std::string& dataDir, int width, int height) {
  const Ring ring = EnsureRing(dataDir, width, height);
  BenchWindow window;
  window.Open(ring.Folder);
  player::Player& player = window.Player();
  const auto frames = PlaybackOrder(1, Frames);
  const double start = ThreadCpuSeconds();
  const double wallStart = WallSeconds();
  for (const std::int32_t frame : frames) {
    if (player.ShowFrame(frame) != player::FrameOk) throw std::runtime_error("a frame did not show");
  }
  std::cout << "ShowFrame: " << Ms((ThreadCpuSeconds() - start) / Frames) << " processor time per frame, "
            << Ms((WallSeconds() - wallStart) / Frames) << " wall time\n";

  const auto pictures = ReadPictures(ring, frames);
  ReferenceDecoder reference;
  const double referenceStart = ThreadCpuSeconds();
  for (const auto& picture : pictures) {
    if (!reference.Decode(picture)) throw std::runtime_error("the reference decoder failed");
  }
  std::cout << "libjpeg: " << Ms((ThreadCpuSeconds() - referenceStart) / Frames) << " processor time per frame\n";
}

void PlayOnly(const std::string& dataDir, int width, int height) {
  const Ring ring = EnsureRing(dataDir, width, height);
  BenchWindow window;
  window.Open(ring.Folder);
  const double cpuStart = ProcessCpuSeconds();
  const double rate = MeasureFastestPlayback(window, Frames);
  std::cout << "fastest playback: " << Fixed(rate, 1) << " frames per second, "
            << Ms((ProcessCpuSeconds() - cpuStart) / Frames) << " processor time per frame\n";
}

int Usage() {
  std::cerr << "usage: kesto-bench run DATA_DIR | display DATA_DIR WIDTH HEIGHT | play DATA_DIR WIDTH HEIGHT"
               " | memory FOLDER FRAMES\n";
  return 2;
}

}  // namespace
}  // namespace kesto::bench

int main(int argc, char** argv) {
  using namespace kesto::bench;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  UseOffscreenPlatform();
  kesto::platform::KestoApplication app(argc, argv);
  try {
    if (args[0] == "run" && args.size() == 2) {
      RunAll(args[1]);
    } else if (args[0] == "display" && args.size() == 4) {
      DisplayOnly(args[1], std::stoi(args[2]), std::stoi(args[3]));
    } else if (args[0] == "play" && args.size() == 4) {
      PlayOnly(args[1], std::stoi(args[2]), std::stoi(args[3]));
    } else if (args[0] == "memory" && args.size() == 3) {
      ReportMemoryOverPlayback(args[1], std::stoi(args[2]));
    } else {
      return Usage();
    }
  } catch (const std::exception& e) {
    std::cerr << "kesto-bench: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
