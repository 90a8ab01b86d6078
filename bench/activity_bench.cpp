// kesto-activity-bench: the activity scan against ffmpeg's scene-change
// filter on the same frames, a new region answered from 100,000 kept
// frames, and what is kept per frame; printed as one table.
//
//   kesto-activity-bench [FRAMES]      FRAMES of each size, 2,000 unless given
//
// Footage of a still camera made by the fixture library (a scene with
// sensor noise and things walking through it), written as a recording in a
// temporary folder; both sides read the same JPEG frames from the page
// cache. Qt-free, so it builds without the window.
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/peer_bench.h"
#include "bench/results_table.h"
#include "jobs/activity_cache.h"
#include "jobs/activity_job.h"
#include "os/processors.h"
#include "tests/support/still_scene.h"
#include "tests/support/temp_folder.h"

namespace kesto::bench {
namespace {

// Five runs of everything timed here, an odd number, so a median is the time of one real run.
constexpr int Repetitions = 5;
constexpr int KeptFrames = 100'000;
// CpuLimit holds the one-thread scan's processor time to half of ffmpeg's, WallLimit the
// many-thread scan's wall time to 0.4 of it; RegionLimitSeconds is the 50 ms allowed for a new
// region.
constexpr double CpuLimit = 0.5, WallLimit = 0.4, RegionLimitSeconds = 0.050;
// Applies to the frames held in memory; the cache file's bytes per frame are printed beside them
// without a limit.
constexpr std::size_t KeptBytesLimit = 256;

std::string Ms(double seconds) { return Fixed(seconds * 1000, 3) + " ms"; }

// Pictures holds the same JPEG bytes, in the same order, as the slots written under Folder, so the
// scan and ffmpeg work on identical frames.
struct Footage {
  testing::StillScene Scene;
  std::string Folder;
  std::vector<JpegBytes> Pictures;
};

// Walkers crossing now and then, one left behind.
Footage MakeFootage(const testing::TempFolder& root, int width, int height, int frames) {
  Footage footage;
  footage.Scene.Width = width;
  footage.Scene.Height = height;
  // One walker every 300 frames from frame 50, as long as 40 more frames remain: 2,000 frames give
  // seven, starting at 50, 350 and so on to 1,850, and 100 frames still give one.
  for (int start = 50; start + 40 < frames; start += 300) {
    footage.Scene.Things.push_back({start, start + 35, 0, height / 2, width / 40, 0, width / 10, height / 6});
  }
  // Present from the halfway frame to the end, so the scan also meets a change that stays.
  footage.Scene.Things.push_back({frames / 2, frames, width / 2, height / 8, 0, 0, width / 12, height / 10});
  // A folder per size, such as one ending in 352x288/, keeps the two recordings apart under the
  // shared root.
  footage.Folder = root / (std::to_string(width) + "x" + std::to_string(height) + "/");
  std::filesystem::create_directories(footage.Folder);
  const auto slots = testing::StillSceneSlots(footage.Scene, frames);
  if (!testing::WriteStillRecording(footage.Folder, slots)) throw std::runtime_error(footage.Folder + ": cannot write");
  for (const auto& slot : slots) footage.Pictures.push_back(slot.Jpeg);
  return footage;
}

// Times are seconds per frame; Scan is the result of the last repetition, which SizeRows goes on
// to use for the events, the regions and the cache.
struct ScanCost {
  double CpuPerFrame = 0;
  double WallPerFrame = 0;
  jobs::ActivityScan Scan;
};

// The scan of the whole recording, threads decoding (0: all processors but
// one, as the window scans), the process's processor time and the wall
// time, medians.
ScanCost MeasureScan(const std::string& folder, int threads) {
  std::vector<double> cpu, wall;
  ScanCost cost;
  for (int rep = 0; rep < Repetitions; ++rep) {
    // Opened afresh in each repetition and before the clocks start, so the cost of opening is left
    // out.
    recording::ReadableRecording recording;
    if (recording.Open(folder) != recording::OpenIndexed) throw std::runtime_error(folder + ": does not open");
    jobs::ActivityRequest request;
    request.Threads = threads;
    // The whole process's processor time is taken, because a scan with several decoding threads
    // does work that this thread's own clock would miss.
    const double cpuStart = ProcessCpuSeconds(), wallStart = WallSeconds();
    auto scan = jobs::ScanActivity(recording, request, {});
    const double frames = recording.TotalFrames();
    cpu.push_back((ProcessCpuSeconds() - cpuStart) / frames);
    wall.push_back((WallSeconds() - wallStart) / frames);
    // Checked after the clocks are read, so the check is not timed; a failed scan throws and its
    // figures go no further.
    if (!scan.Ok()) throw std::runtime_error(scan.Error());
    cost.Scan = std::move(*scan);
  }
  cost.CpuPerFrame = Median(cpu);
  cost.WallPerFrame = Median(wall);
  return cost;
}

// The kept frames of scan repeated to KeptFrames, a second apart.
jobs::ActivityTrack Repeated(const jobs::ActivityTrack& scanned) {
  jobs::ActivityTrack track;
  // The scanned track must have its grid and at least one frame, since the grid is dereferenced
  // here and the size is a divisor below.
  track.SetGrid(*scanned.Grid());
  std::int64_t second = 1'300'000'000;
  for (int i = 0; i < KeptFrames; ++i) {
    const std::int32_t from = i % scanned.Size();
    // The integer division puts four frames in each second: i = 0 to 3 share the first, i = 4
    // starts the next, and the last, 99,999, lands 24,999 seconds after the start.
    track.Add(recording::StampTime(std::chrono::seconds(second + i / 4)), scanned.StateOf(from), scanned.MapOf(from));
  }
  return track;
}

// Measures one picture size from footage to table rows. The steps build on each other: the result
// of the many-thread scan feeds the event count, the repeated track and the cache file.
std::vector<ResultRow> SizeRows(const testing::TempFolder& root, int width, int height, int frames) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  std::cerr << "footage " << size << "...\n";
  const Footage footage = MakeFootage(root, width, height, frames);
  std::cerr << "scan " << size << "...\n";
  const ScanCost one = MeasureScan(footage.Folder, 1);
  // Wall time with every processor decoding, as kesto-tag scans.
  const int processors = os::UsableProcessors();
  const ScanCost all = MeasureScan(footage.Folder, processors);
  std::cerr << "ffmpeg scdet " << size << "...\n";
  const PeerTimes peer = MeasurePeerTimes(footage.Folder, footage.Pictures, {"scdet"}, Repetitions);
  // Only the label in the table; the filter that runs is the one passed to MeasurePeerTimes, so
  // change both together.
  const std::string peerName = "ffmpeg -threads 1 -f mjpeg -vf scdet -f null";
  const auto events = jobs::EventsIn(all.Scan.Track, {});
  const std::string prefix = "Activity scan " + size + ", " + std::to_string(frames) + " frames (" +
                             std::to_string(events->size()) + " events), ";
  std::vector<ResultRow> rows;
  rows.push_back({prefix + "processor time per frame, one thread decoding", Ms(one.CpuPerFrame),
                  peerName + " processor time " + Ms(peer.CpuSeconds), one.CpuPerFrame / peer.CpuSeconds,
                  "ratio <= " + Fixed(CpuLimit, 2), one.CpuPerFrame / peer.CpuSeconds <= CpuLimit});
  rows.push_back({prefix + "wall time per frame, all processors decoding (" + std::to_string(processors) + ")",
                  Ms(all.WallPerFrame), peerName + " wall time " + Ms(peer.WallSeconds),
                  all.WallPerFrame / peer.WallSeconds, "ratio <= " + Fixed(WallLimit, 2),
                  all.WallPerFrame / peer.WallSeconds <= WallLimit});

  std::cerr << "regions " << size << "...\n";
  const jobs::ActivityTrack kept = Repeated(all.Scan.Track);
  // For 352x288 these are the whole picture, its lower left quarter, a 40x40 square at 117,0 and a
  // 336x96 band starting at 8,8.
  const std::vector<jobs::PictureRegion> regions = {
      {0, 0, width, height}, {0, height / 2, width / 2, height / 2}, {width / 3, 0, 40, 40}, {8, 8, width - 16, height / 3}};
  // All regions share these lists, so the median is taken over 20 times, five repetitions of four
  // regions, and not per region.
  std::vector<double> cpu, wall;
  for (int rep = 0; rep < Repetitions; ++rep) {
    for (const jobs::PictureRegion& region : regions) {
      const double cpuStart = ThreadCpuSeconds(), wallStart = WallSeconds();
      const auto found = jobs::EventsIn(kept, region);
      cpu.push_back(ThreadCpuSeconds() - cpuStart);
      wall.push_back(WallSeconds() - wallStart);
      if (!found.Ok()) throw std::runtime_error(found.Error());
    }
  }
  const double region = Median(cpu);
  rows.push_back({"New region over 100,000 kept frames of " + size + ", processor time", Ms(region),
                  "wall time " + Ms(Median(wall)), std::nullopt, "< " + Ms(RegionLimitSeconds),
                  region < RegionLimitSeconds});

  // A fresh folder, so adding up the sizes of its files below counts nothing but what this Store
  // call wrote.
  testing::TempFolder cacheFolder;
  const jobs::ActivityCache cache(cacheFolder.Path());
  recording::ReadableRecording recording;
  if (recording.Open(footage.Folder) != recording::OpenIndexed) throw std::runtime_error("the footage does not open");
  if (const os::Status stored = cache.Store(recording, all.Scan); !stored.Ok()) throw std::runtime_error(stored.Error());
  std::uintmax_t cacheBytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(cacheFolder.Path())) cacheBytes += entry.file_size();
  const std::size_t keptBytes = all.Scan.Track.BytesPerFrame();
  rows.push_back({"Kept per frame of " + size + " in memory", std::to_string(keptBytes) + " bytes",
                  "in the cache file " + Fixed(static_cast<double>(cacheBytes) / frames, 1) + " bytes", std::nullopt,
                  "<= " + std::to_string(KeptBytesLimit) + " bytes", keptBytes <= KeptBytesLimit});
  return rows;
}

}  // namespace
}  // namespace kesto::bench

int main(int argc, char** argv) {
  using namespace kesto::bench;
  try {
    // std::stoi throws on text that is no number, which the handler below turns into a message and
    // exit status 1.
    const int frames = argc > 1 ? std::stoi(argv[1]) : 2000;
    if (frames < 100) throw std::invalid_argument("at least 100 frames");
    const kesto::testing::TempFolder root;
    std::vector<ResultRow> rows;
    for (const auto& [width, height] : {std::pair{352, 288}, std::pair{640, 480}}) {
      const auto size = SizeRows(root, width, height, frames);
      rows.insert(rows.end(), size.begin(), size.end());
    }
    // Printed once both sizes are done. Progress goes to standard error, so standard output
    // carries the table alone; a missed limit shows there and leaves the exit status at 0.
    PrintTable(std::cout, rows);
  } catch (const std::exception& e) {
    std::cerr << "kesto-activity-bench: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
