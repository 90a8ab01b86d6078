/*
 * Chooses sequences of frames and times showing them in the player against decoding the same
 * pictures with libjpeg. The pictures are read into memory before any clock starts, so the
 * reference carries no reading cost, while ShowFrame is charged for whatever it does on the
 * calling thread. Each repetition yields one mean per frame for either side, and the medians of
 * those means are the result.
 */
#include "bench/display_bench.h"

#include <QCoreApplication>
#include <algorithm>
#include <random>
#include <stdexcept>

#include "bench/measure.h"
#include "bench/reference_decoder.h"

namespace kesto::bench {
namespace {

constexpr std::size_t FramesPerTurn = 20;

}  // namespace

std::vector<std::int32_t> PlaybackOrder(std::int32_t first, int count) {
  std::vector<std::int32_t> frames;
  for (int i = 0; i < count; ++i) frames.push_back(first + i);
  return frames;
}

std::vector<std::int32_t> RandomOrder(std::int32_t totalFrames, int count, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<std::int32_t> pick(0, totalFrames - 1);
  std::vector<std::int32_t> frames;
  // A draw equal to the previous one is dropped and drawn again, so the result has exactly count
  // frames. This needs totalFrames of at least 2 once count exceeds 1, or no second frame could
  // ever differ.
  while (static_cast<int>(frames.size()) < count) {
    const std::int32_t frame = pick(generator);
    if (frames.empty() || frames.back() != frame) frames.push_back(frame);
  }
  return frames;
}

DisplayCost MeasureDisplay(BenchWindow& window, const Ring& ring, const std::vector<std::int32_t>& frames,
                           int repetitions) {
  const std::vector<JpegBytes> pictures = ReadPictures(ring, frames);
  const auto count = static_cast<double>(frames.size());
  player::Player& player = window.Player();
  ReferenceDecoder reference;
  std::vector<double> ours;
  std::vector<double> theirs;
  std::vector<double> oursWall;
  for (int rep = 0; rep < repetitions; ++rep) {
    // A frame equal to the one shown last would be skipped.
    player.Context().LastShownFrame = -1;
    double oursSpent = 0;
    double oursWaited = 0;
    double theirsSpent = 0;
    // The two take turns every few frames, so that a busy moment of the
    // shared machine (a neighbour on the same core) falls on both alike.
    for (std::size_t block = 0; block < frames.size(); block += FramesPerTurn) {
      // The last block may be short: 50 frames make the blocks 0-19, 20-39 and 40-49.
      const std::size_t end = std::min(frames.size(), block + FramesPerTurn);
      for (std::size_t i = block; i < end; ++i) {
        const double start = ThreadCpuSeconds();
        const double wallStart = WallSeconds();
        const auto status = player.ShowFrame(frames[i]);
        oursWaited += WallSeconds() - wallStart;
        oursSpent += ThreadCpuSeconds() - start;
        if (status != player::FrameOk) {
          throw std::runtime_error("frame " + std::to_string(frames[i]) + " did not show");
        }
        QCoreApplication::processEvents();  // the window paints, as between frames of playback
      }
      // One pair of clock reads covers the whole block here. ShowFrame is timed frame by frame
      // instead, because the painting between its frames must stay out of the sum.
      const double start = ThreadCpuSeconds();
      for (std::size_t i = block; i < end; ++i) {
        if (!reference.Decode(pictures[i])) throw std::runtime_error("the reference decoder failed");
      }
      theirsSpent += ThreadCpuSeconds() - start;
    }
    // These divisions need at least one frame, and Median throws when repetitions is 0.
    ours.push_back(oursSpent / count);
    oursWall.push_back(oursWaited / count);
    theirs.push_back(theirsSpent / count);
  }
  return {Median(ours), Median(theirs), Median(oursWall)};
}

}  // namespace kesto::bench
