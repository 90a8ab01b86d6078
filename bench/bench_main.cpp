// kesto-bench: the player's speed and memory against yardsticks measured in
// the same run, printed as one table.
//
//   kesto-bench run DATA_DIR           everything; recordings are kept in DATA_DIR
//   kesto-bench display DATA_DIR W H   ShowFrame alone, then libjpeg alone, over 2,000 frames
//   kesto-bench play DATA_DIR W H      the fastest playback alone, then at the recording's pace
//   kesto-bench fastest DATA_DIR W H   one fastest playback, then libjpeg on its frames
//   kesto-bench zoom DATA_DIR          the zoom window alone, then libjpeg alone, over 200 pictures
//   kesto-bench memory FOLDER FRAMES   one memory run (started by "run" in a fresh process)
//   kesto-bench card FOLDER            the window on a full card (started by kesto-fullcard-bench)
//
// "display", "play" and "zoom" are for running under a profiler.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_recordings.h"
#include "bench/bench_window.h"
#include "bench/card_window_bench.h"
#include "bench/decode_choices.h"
#include "bench/display_bench.h"
#include "bench/measure.h"
#include "bench/memory_bench.h"
#include "bench/open_bench.h"
#include "bench/peer_bench.h"
#include "bench/playback_bench.h"
#include "bench/reference_decoder.h"
#include "bench/results_table.h"
#include "bench/view_bench.h"
#include "bench/zoom_bench.h"
#include "desktop/application.h"
#include "imaging/adjustments.h"

namespace kesto::bench {
namespace {

constexpr int Frames = 2000;
constexpr unsigned RandomSeed = 20240101;
constexpr int PeerRepetitions = 5;
constexpr int PlaybackRepetitions = 3;
constexpr int OpenRepetitions = 9;
constexpr double IdleSeconds = 10;
// Playback at the recording's pace: a camera writing 8 frames a second at
// 640x480, 20 s at x1 and 5 s at x16.
constexpr int PacedPerSecond = 8;
constexpr int PacedFrames = 2000;
constexpr double PacedOneSeconds = 20;
constexpr double PacedFastSeconds = 5;
constexpr int PacedFastExponent = 4;
constexpr int PacedLateLimitMs = 15;

struct Size {
  int Width;
  int Height;
  int DisplayRepetitions;
  // Limits, as ratios: the frame display against the decode, against the
  // peer doing the same job, and the whole process per frame of fastest
  // playback against the decode.
  double DisplayLimit;
  double PeerLimit;
  double PlaybackCpuLimit;
};
constexpr Size Sizes[] = {{352, 288, 5, 1.25, 1.0, 1.6}, {640, 480, 3, 1.0, 0.8, 1.3}};
// The zoom window's own size, shown there without resampling.
constexpr const Size& ZoomSize = Sizes[1];
constexpr double ZoomLimit = 1.2;
constexpr int ZoomPictures = 200;
constexpr int ZoomRepetitions = 5;
// The main picture zoomed, and grown: at most these times the processor of
// the same playback as the window starts.
constexpr double ZoomedScale = 4;
constexpr double ZoomedLimit = 1.2;
constexpr QSize LargeArea(1280, 960);
constexpr double LargeAreaLimit = 1.5;
constexpr int ViewRepetitions = 3;
constexpr int ChoicePictures = 200;
constexpr int ChoiceRepetitions = 5;

std::string Name(const Size& size) { return std::to_string(size.Width) + "x" + std::to_string(size.Height); }
std::string Name(const Ring& ring) { return std::to_string(ring.Width) + "x" + std::to_string(ring.Height); }
// Takes seconds, as the clocks give them: 0.0012 becomes 1.200 ms.
std::string Ms(double seconds) { return Fixed(seconds * 1000, 3) + " ms"; }

// An empty result marks a row that is shown for information and gets no verdict.
std::optional<bool> MetIf(bool targeted, bool met) { return targeted ? std::optional<bool>(met) : std::nullopt; }

// A row of ours against a reference where lower is better.
ResultRow CostRow(const std::string& figure, double ours, const std::string& reference, double theirs,
                  double limit, bool targeted) {
  // For example, 1.2 ms against 1.0 ms gives 1.20, which meets a limit of 1.25. When targeted is
  // false the limit is still printed but the verdict stays empty.
  const double ratio = ours / theirs;
  return {figure, Ms(ours), reference + " " + Ms(theirs), ratio, "ratio <= " + Fixed(limit, 2),
          MetIf(targeted, ratio <= limit)};
}

// Kept in three groups because RunAll prints the display rows of both sizes first, then the peer
// rows, and the waiting rows at the very end.
struct SizeResults {
  std::vector<ResultRow> Display;
  std::vector<ResultRow> Peer;
  ResultRow Waiting;
};

// Leaves the ring open in the window. The processor time from the playback-order run is reused in
// each peer row, so those rows compare the very same figure with different references.
SizeResults MeasureSize(BenchWindow& window, const Ring& ring, const Size& size) {
  std::cerr << "frame display " << Name(size) << "...\n";
  window.Open(ring.Folder);
  const auto inOrder = PlaybackOrder(1, Frames);
  // Drawn from the whole ring, while the playback order covers a run of neighbouring frames.
  const auto atRandom = RandomOrder(ring.TotalFrames, Frames, RandomSeed);
  const DisplayCost ordered = MeasureDisplay(window, ring, inOrder, size.DisplayRepetitions);
  const DisplayCost random = MeasureDisplay(window, ring, atRandom, size.DisplayRepetitions);
  const std::string prefix = "Frame display " + Name(size) + ", ";

  SizeResults results;
  results.Display.push_back(CostRow(prefix + "playback order, processor time per frame", ordered.Ours, "libjpeg",
                                    ordered.Reference, size.DisplayLimit, true));
  results.Display.push_back(CostRow(prefix + "random order, processor time per frame", random.Ours, "libjpeg",
                                    random.Reference, size.DisplayLimit, true));
  // The ratio here is wall time over processor time: near 1 the display hardly waits, and 2 would
  // mean half the time went on waiting. It has no limit and no verdict.
  results.Waiting = {prefix + "playback order, wall-clock time per frame", Ms(ordered.OursWall),
                     "processor time " + Ms(ordered.Ours), ordered.OursWall / ordered.Ours, "-", std::nullopt};

  std::cerr << "ffmpeg " << Name(size) << "...\n";
  // The same frames in the same order as the display run, so the peer decodes identical pictures.
  const auto pictures = ReadPictures(ring, inOrder);
  const std::vector<std::string> sameJob =
      PeerDisplayFilters(player::PictureWidth, player::PictureHeight);
  // The peer runs twice: with the filters that scale and convert to the player's picture size,
  // then with an empty filter list, which leaves the bare decode.
  const double peerJob = MeasurePeer(ring.Folder, pictures, sameJob, PeerRepetitions);
  const double peerDecode = MeasurePeer(ring.Folder, pictures, {}, PeerRepetitions);
  results.Peer.push_back(CostRow(prefix + "playback order, against a peer decoding, scaling to 352x288 and "
                                 "converting to 32-bit pixels",
                                 ordered.Ours, "ffmpeg -threads 1 -vf scale,format=bgra", peerJob, size.PeerLimit,
                                 true));
  // Informational: the display also scales and converts, work this reference leaves out, so no
  // verdict is given.
  results.Peer.push_back(CostRow(prefix + "playback order, against the peer decoding alone", ordered.Ours,
                                 "ffmpeg -threads 1", peerDecode, 1.0, false));
  // The floor under the rows above: the decode the frame display must do.
  results.Peer.push_back(CostRow("libjpeg alone (the reference above), " + Name(size) + ", against the peer decoding alone",
                                 ordered.Reference, "ffmpeg -threads 1", peerDecode, 1.0, false));
  return results;
}

// Fastest playback of one ring: its rate against the limit the frame display
// allows, and the whole process's processor time per frame against libjpeg
// decoding the same frames. Each repetition is followed by its references:
// libjpeg, and the frame display of the same frames, whose cost sets the
// limit (measured right there, as the machine's pace drifts within a run).
std::vector<ResultRow> FastestPlaybackRows(BenchWindow& window, const Ring& ring, const Size& size) {
  std::cerr << "fastest playback " << Name(size) << "...\n";
  window.Open(ring.Folder);
  // Chooses the last Frames frames of the ring. If it had 2,048 frames, first would be 47 and the
  // list would run from 48 to 2,047. The ring must hold more than Frames frames.
  const int first = ring.TotalFrames - 1 - Frames;
  const auto frames = PlaybackOrder(first + 1, Frames);
  const auto pictures = ReadPictures(ring, frames);
  // Made once before the loop, so setting up the decoder is not part of the timed decodes.
  ReferenceDecoder reference;
  std::vector<double> rates;
  std::vector<double> cpus;
  std::vector<double> decodes;
  std::vector<double> displays;
  for (int rep = 0; rep < PlaybackRepetitions; ++rep) {
    // The playback rate and its processor time come from the same run, so the two rows describe
    // the same playbacks.
    const FastestPlayback playback = MeasureFastestPlayback(window, Frames);
    rates.push_back(playback.FramesPerSecond);
    cpus.push_back(playback.CpuPerFrame);
    const double start = ThreadCpuSeconds();
    for (const auto& picture : pictures) {
      if (!reference.Decode(picture)) throw std::runtime_error("the reference decoder failed");
    }
    decodes.push_back((ThreadCpuSeconds() - start) / Frames);
    // One repetition is enough here because the surrounding loop supplies the others and the
    // median is taken after it.
    displays.push_back(MeasureDisplay(window, ring, frames, 1).Ours);
  }
  // A loop of its own, so the scan's load does not fall between the playbacks, decodes and
  // displays timed above. Its rates are held to the same limit as the undisturbed ones.
  std::vector<double> scanningRates;
  for (int rep = 0; rep < PlaybackRepetitions; ++rep) {
    scanningRates.push_back(MeasureFastestPlaybackWhileScanning(window, Frames, ring.Folder).FramesPerSecond);
  }
  const double rate = Median(rates);
  const double scanningRate = Median(scanningRates);
  const double displaySeconds = Median(displays);
  // Each frame is allowed one millisecond plus its display cost. A display cost of 0.5 ms gives
  // 1000 / 1.5 = 666.7 frames per second, and a ratio of 0.90 then asks for at least 600.
  const double limit = 1000.0 / (1.0 + displaySeconds * 1000);
  const std::string limitText = "limit 1000 / (1 + " + Fixed(displaySeconds * 1000, 3) + ") = " + Fixed(limit, 1);
  const std::string prefix = "Fastest playback (SpeedStep 0), " + Name(size) + ", 2,000 frames, ";
  // The two rates are written out by hand because higher is better for them; CostRow tests the
  // opposite direction and serves only the processor time.
  return {{prefix + "frames per second", Fixed(rate, 1), limitText, rate / limit, "ratio >= 0.90", rate / limit >= 0.9},
          {prefix + "frames per second while the activity scan runs beside it", Fixed(scanningRate, 1), limitText,
           scanningRate / limit, "ratio >= 0.90", scanningRate / limit >= 0.9},
          CostRow(prefix + "processor time of the whole process per frame", Median(cpus), "libjpeg", Median(decodes),
                  size.PlaybackCpuLimit, true)};
}

// Fastest playback zoomed to 4 screen pixels a recorded pixel for each size,
// and of the larger frames in a 1280 x 960 picture area.
std::vector<ResultRow> ViewRows(BenchWindow& window, const std::vector<Ring>& rings) {
  std::vector<ResultRow> rows;
  for (std::size_t i = 0; i < rings.size(); ++i) {
    std::cerr << "zoomed playback " << Name(Sizes[i]) << "...\n";
    window.Open(rings[i].Folder);
    const ViewPlaybackCost zoomed = MeasureZoomedPlayback(window, Frames, ZoomedScale, ViewRepetitions);
    rows.push_back(CostRow("Fastest playback, " + Name(Sizes[i]) + ", zoomed to 4 screen pixels a recorded pixel, "
                           "processor time per frame",
                           zoomed.Changed, "unzoomed", zoomed.AsStarted, ZoomedLimit, true));
    // Looking closely while playing: each frame averaged with the ones
    // around it and adjusted, against the frames as recorded.
    window.Player().ResetAdjustments();
    const double plain = MeasureFastestPlayback(window, Frames).CpuPerFrame;
    imaging::Adjustments adjust;
    adjust.AutoLevels = true;
    adjust.Gamma = 1.5;
    window.Player().SetAdjustments(adjust);
    window.Player().SetAverageCount(8);
    const double adjusted = MeasureFastestPlayback(window, Frames).CpuPerFrame;
    window.Player().ResetAdjustments();
    // Reported: each frame is decoded at its own size once more, averaged
    // and adjusted, where the plain one decodes straight to the area's size.
    rows.push_back({"Fastest playback, " + Name(Sizes[i]) +
                        ", automatic levels and gamma on the mean of 8 frames, processor time per frame",
                    Ms(adjusted), "as recorded " + Ms(plain), adjusted / plain, "reported", std::nullopt});
  }
  std::cerr << "playback in a large picture area...\n";
  window.Open(rings[1].Folder);
  const ViewPlaybackCost large = MeasureLargeAreaPlayback(window, Frames, LargeArea, ViewRepetitions);
  rows.push_back(CostRow("Fastest playback, " + Name(Sizes[1]) + ", in a 1280x960 picture area, processor time per frame",
                         large.Changed, "352x288 area", large.AsStarted, LargeAreaLimit, true));
  return rows;
}

// The label takes its size from ZoomSize and not from ring, so the caller must pass the ring of
// that size.
ResultRow ZoomRow(BenchWindow& window, const Ring& ring) {
  std::cerr << "zoom window...\n";
  const auto pictures = ReadPictures(ring, PlaybackOrder(1, ZoomPictures));
  const ZoomCost zoom = MeasureZoom(window, ring.Folder, pictures, ZoomRepetitions);
  return CostRow("Zoom window showing a " + Name(ZoomSize) + " frame (load, decode, paint), processor time", zoom.Ours,
                 "libjpeg", zoom.Reference, ZoomLimit, true);
}

// How libjpeg's options for a picture shown smaller compare, each with the
// exact area average after it; the frame display uses the one marked kept.
std::vector<ResultRow> DecodeChoiceRows(const Ring& ring) {
  // Needs no window. Each choice brings its own timing of the exact setting, so the reference time
  // can differ a little from row to row. The PSNR limit is printed as text and the verdict left
  // empty.
  std::cerr << "decode choices...\n";
  const auto pictures = ReadPictures(ring, PlaybackOrder(1, ChoicePictures));
  std::vector<ResultRow> rows;
  for (const DecodeChoice& choice :
       MeasureDecodeChoices(pictures, player::PictureWidth, player::PictureHeight, ChoiceRepetitions)) {
    rows.push_back({"Decode " + Name(ring) + " and average into 352x288: " + choice.Name,
                    Ms(choice.Seconds) + ", worst PSNR " + Fixed(choice.WorstPsnr, 1) + " dB",
                    "float IDCT, smooth upsampling, full size " + Ms(choice.ExactSeconds),
                    choice.Seconds / choice.ExactSeconds, "PSNR >= 40 dB", std::nullopt});
  }
  return rows;
}

ResultRow DefaultSpeedRow(BenchWindow& window) {
  std::cerr << "playback at the default speed...\n";
  std::vector<double> loads;
  int frames = 0;
  for (int rep = 0; rep < PlaybackRepetitions; ++rep) {
    const IdlePlayback idle = MeasureDefaultSpeedPlayback(window, IdleSeconds);
    loads.push_back(idle.CpuPerWallSecond);
    // The frame count in the label is that of the last repetition, while the load is the median of
    // them all.
    frames = idle.FramesShown;
  }
  const double load = Median(loads);
  // A load of 0.03 means 0.3 s of processor time over 10 s of playback.
  return {"Playback at the default speed (SpeedStep 5) for 10 s, " + std::to_string(frames) +
              " frames, processor s per wall s",
          Fixed(load, 4), "", std::nullopt, "<= 0.03", load <= 0.03};
}

// At x1, how late the frames came and what the whole process took; at x16,
// whether it kept its pace (within 2 %).
std::vector<ResultRow> PacedRows(BenchWindow& window, const Ring& paced) {
  std::cerr << "playback at the recording's pace...\n";
  window.Open(paced.Folder);
  const PacedPlayback one = MeasurePacedPlayback(window, 0, PacedOneSeconds, PacedPerSecond);
  const PacedPlayback fast = MeasurePacedPlayback(window, PacedFastExponent, PacedFastSeconds, PacedPerSecond);
  const std::string prefix = "Playback at the recording's pace, " + Name(paced) + ", " +
                             std::to_string(PacedPerSecond) + " frames a second, ";
  const std::string shown =
      std::to_string(one.Shown) + " frames shown, " + std::to_string(one.PassedOver) + " passed over";
  const double fastRate = 1 << PacedFastExponent;
  return {
      {prefix + "x1 for 20 s, lateness after the due time, median / 99th percentile",
       std::to_string(one.MedianLateMs) + " / " + std::to_string(one.P99LateMs) + " ms", shown, std::nullopt,
       "both <= " + std::to_string(PacedLateLimitMs) + " ms",
       one.MedianLateMs <= PacedLateLimitMs && one.P99LateMs <= PacedLateLimitMs},
      {prefix + "x1 for 20 s, processor s per wall s", Fixed(one.CpuPerWallSecond, 4), "", std::nullopt, "<= 0.03",
       one.CpuPerWallSecond <= 0.03},
      {prefix + "x16 for 5 s, recording s per wall s", Fixed(fast.RecordingPerWallSecond, 2),
       std::to_string(fast.Shown) + " frames shown, " + std::to_string(fast.PassedOver) + " passed over, late " +
           std::to_string(fast.MedianLateMs) + " / " + std::to_string(fast.P99LateMs) + " ms",
       std::nullopt, ">= " + Fixed(fastRate * 0.98, 2), fast.RecordingPerWallSecond >= fastRate * 0.98},
  };
}

// Tests that opening does not get dearer with the size of the data: the large files are 4,096
// times the small ones, yet may take at most 1.5 times as long. 30 us against 24 us gives 1.25 and
// passes, provided both also stay under 1 ms.
ResultRow OpenRow(const std::string& dataDir) {
  std::cerr << "open...\n";
  const OpenCost open = MeasureOpen(dataDir, OpenRepetitions);
  const double ratio = open.Large / open.Small;
  return {"RecordingSet::Open, four sparse 4 GiB data files, processor time",
          Fixed(open.Large * 1e6, 1) + " us", "four 1 MiB files " + Fixed(open.Small * 1e6, 1) + " us", ratio,
          "ratio <= 1.50, both < 1 ms", ratio <= 1.5 && open.Large < 1e-3 && open.Small < 1e-3};
}

// VmHWM is the highest resident memory a process has reached and does not fall when memory is
// freed. Measured in this process, the peaks of the earlier benchmarks could hide the growth,
// hence the separate run.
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
  std::vector<ResultRow> rows;
  {
    BenchWindow window;
    for (std::size_t i = 0; i < rings.size(); ++i) {
      SizeResults results = MeasureSize(window, rings[i], Sizes[i]);
      display.insert(display.end(), results.Display.begin(), results.Display.end());
      peers.insert(peers.end(), results.Peer.begin(), results.Peer.end());
      waiting.push_back(results.Waiting);
    }
    rows = display;
    rows.insert(rows.end(), peers.begin(), peers.end());
    for (std::size_t i = 0; i < rings.size(); ++i) {
      const auto playback = FastestPlaybackRows(window, rings[i], Sizes[i]);
      rows.insert(rows.end(), playback.begin(), playback.end());
    }
    const auto view = ViewRows(window, rings);
    rows.insert(rows.end(), view.begin(), view.end());
    rows.push_back(ZoomRow(window, rings[1]));
    rows.push_back(DefaultSpeedRow(window));
    const auto paced = PacedRows(window, EnsurePacedRecording(dataDir, 640, 480, PacedPerSecond, PacedFrames));
    rows.insert(rows.end(), paced.begin(), paced.end());
  }
  const auto choices = DecodeChoiceRows(rings[1]);
  rows.insert(rows.end(), choices.begin(), choices.end());
  rows.push_back(OpenRow(dataDir));
  for (const Ring& ring : rings) rows.push_back(MemoryRow(ring));
  rows.insert(rows.end(), waiting.begin(), waiting.end());

  PrintTable(std::cout, rows);
}

// Times ShowFrame in a plain loop and libjpeg in a second one, one pass each, so a profiler sees
// two clearly separate stretches of work.
void DisplayOnly(const std::string& dataDir, int width, int height) {
  const Ring ring = EnsureRing(dataDir, width, height);
  BenchWindow window;
  window.Open(ring.Folder);
  player::Player& player = window.Player();
  const auto frames = PlaybackOrder(1, Frames);
  const double start = ThreadCpuSeconds();
  const double wallStart = WallSeconds();
  for (const std::int32_t frame : frames) {
    // A frame that fails might take less time and flatter the average, so the first failure ends
    // the run.
    if (player.ShowFrame(frame) != player::FrameOk) throw std::runtime_error("a frame did not show");
  }
  std::cout << "ShowFrame: " << Ms((ThreadCpuSeconds() - start) / Frames) << " processor time per frame, "
            << Ms((WallSeconds() - wallStart) / Frames) << " wall time\n";

  // Read into memory before the second clock starts, so the libjpeg figure holds decoding and no
  // file access.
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
  const FastestPlayback playback = MeasureFastestPlayback(window, Frames);
  std::cout << "fastest playback: " << Fixed(playback.FramesPerSecond, 1) << " frames per second, "
            << Ms(playback.CpuPerFrame) << " processor time per frame\n";
  const FastestPlayback scanning = MeasureFastestPlaybackWhileScanning(window, Frames, ring.Folder);
  std::cout << "fastest playback while the activity scan runs beside it: " << Fixed(scanning.FramesPerSecond, 1)
            << " frames per second (" << Fixed(scanning.FramesPerSecond / playback.FramesPerSecond, 2)
            << " of the above)\n";
  PrintTable(std::cout,
             PacedRows(window, EnsurePacedRecording(dataDir, width, height, PacedPerSecond, PacedFrames)));
}

// One fastest playback and libjpeg decoding the same frames right after it,
// for runs taken in turns with another build.
void FastestOnly(const std::string& dataDir, int width, int height) {
  const Ring ring = EnsureRing(dataDir, width, height);
  BenchWindow window;
  window.Open(ring.Folder);
  const auto pictures = ReadPictures(ring, PlaybackOrder(ring.TotalFrames - Frames, Frames));
  const FastestPlayback playback = MeasureFastestPlayback(window, Frames);
  ReferenceDecoder reference;
  const double start = ThreadCpuSeconds();
  for (const auto& picture : pictures) {
    if (!reference.Decode(picture)) throw std::runtime_error("the reference decoder failed");
  }
  const double decode = (ThreadCpuSeconds() - start) / Frames;
  std::cout << "fastest playback " << width << "x" << height << ": " << Ms(playback.CpuPerFrame)
            << " processor time per frame, libjpeg " << Ms(decode) << ", ratio "
            << Fixed(playback.CpuPerFrame / decode, 2) << "\n";
}

// Does not open the ring in the window itself; MeasureZoom is handed the folder, as in ZoomRow.
void ZoomOnly(const std::string& dataDir) {
  const Ring ring = EnsureRing(dataDir, ZoomSize.Width, ZoomSize.Height);
  BenchWindow window;
  const auto pictures = ReadPictures(ring, PlaybackOrder(1, ZoomPictures));
  const ZoomCost zoom = MeasureZoom(window, ring.Folder, pictures, ZoomRepetitions);
  std::cout << "zoom window: " << Ms(zoom.Ours) << " processor time per picture\nlibjpeg: " << Ms(zoom.Reference)
            << " processor time per picture\n";
}

void ViewOnly(const std::string& dataDir) {
  std::vector<Ring> rings;
  for (const Size& size : Sizes) rings.push_back(EnsureRing(dataDir, size.Width, size.Height));
  BenchWindow window;
  PrintTable(std::cout, ViewRows(window, rings));
}

int Usage() {
  std::cerr << "usage: kesto-bench run DATA_DIR | display DATA_DIR WIDTH HEIGHT | play DATA_DIR WIDTH HEIGHT"
               " | fastest DATA_DIR WIDTH HEIGHT | zoom DATA_DIR | view DATA_DIR | memory FOLDER FRAMES"
               " | card FOLDER\n";
  return 2;
}

}  // namespace
}  // namespace kesto::bench

int main(int argc, char** argv) {
  using namespace kesto::bench;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  UseOffscreenPlatform();
  kesto::desktop::KestoApplication app(argc, argv);
  try {
    if (args[0] == "run" && args.size() == 2) {
      RunAll(args[1]);
    } else if (args[0] == "display" && args.size() == 4) {
      DisplayOnly(args[1], std::stoi(args[2]), std::stoi(args[3]));
    } else if (args[0] == "play" && args.size() == 4) {
      PlayOnly(args[1], std::stoi(args[2]), std::stoi(args[3]));
    } else if (args[0] == "fastest" && args.size() == 4) {
      FastestOnly(args[1], std::stoi(args[2]), std::stoi(args[3]));
    } else if (args[0] == "zoom" && args.size() == 2) {
      ZoomOnly(args[1]);
    } else if (args[0] == "view" && args.size() == 2) {
      ViewOnly(args[1]);
    } else if (args[0] == "memory" && args.size() == 3) {
      ReportMemoryOverPlayback(args[1], std::stoi(args[2]));
    } else if (args[0] == "card" && args.size() == 2) {
      ReportCardInWindow(args[1]);
    } else {
      return Usage();
    }
  } catch (const std::exception& e) {
    std::cerr << "kesto-bench: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
