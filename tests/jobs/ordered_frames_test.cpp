// The ordered pass over frames: its results taken in frame order whatever
// the threads, a stop inside a chunk ending it there with no further chunk
// claimed, and a slow taker holding the threads within their look-ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "jobs/ordered_frames.h"
#include "tests/support/temp_folder.h"
#include "writer/recording_writer.h"
#include "writer/test_picture.h"

namespace kesto::jobs {
namespace {

constexpr std::uint32_t Frames = 200;

// What a thread made of a frame: the frame it was asked for and the one its
// own reader found there.
struct Seen {
  std::int32_t Asked = -1;
  std::int32_t Read = -1;
};

class OrderedFramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<writer::SlotSpec> slots(Frames);
    const auto jpeg = writer::EncodeJpeg(writer::DrawScene(64, 48, 0));
    for (std::uint32_t n = 0; n < Frames; ++n) {
      slots[n].Stamp = {10, 4, 1, 9, static_cast<std::uint8_t>(n / 60), static_cast<std::uint8_t>(n % 60)};
      slots[n].Jpeg = jpeg;
    }
    ASSERT_TRUE(writer::WriteIndex(folder_.Path(), writer::SingleFileIndex(Frames)));
    ASSERT_TRUE(writer::WriteDataFile(writer::DataFilePath(folder_.Path(), 0), slots));
    ASSERT_EQ(recording_.Open(folder_.Path()), recording::OpenIndexed);
  }

  // Runs a pass: each thread notes the frames it starts and reads the
  // frame's header through its own reader; startHook runs as a frame
  // starts, takeHook on each frame taken (false ends the pass).
  template <typename StartHook, typename TakeHook>
  PassEnd Run(const FrameSequence& frames, const PassShape& shape, StartHook startHook, TakeHook takeHook) {
    const JobControl control{[this](std::int64_t done, std::int64_t total) { reports_.emplace_back(done, total); },
                             &stop_};
    return RunOrderedFrames<Seen>(
        recording_, frames, shape, control, [](recording::FrameReader& reader) { return &reader; },
        [&](recording::FrameReader* reader, std::int32_t frame, Seen& seen) {
          {
            const std::lock_guard lock(mutex_);
            started_.push_back(frame);
          }
          startHook(frame);
          seen = {frame, reader->ReadHeader(frame).Frame};
        },
        [&](std::int32_t frame, Seen& seen) {
          EXPECT_EQ(seen.Asked, frame);
          EXPECT_EQ(seen.Read, frame);
          taken_.push_back(frame);
          return takeHook(frame);
        });
  }

  std::vector<std::int32_t> StartedSorted() {
    const std::lock_guard lock(mutex_);
    std::vector<std::int32_t> started = started_;
    std::sort(started.begin(), started.end());
    return started;
  }

  static std::vector<std::int32_t> Upto(std::int32_t last, std::int32_t first = 0) {
    std::vector<std::int32_t> frames(static_cast<std::size_t>(last - first + 1));
    std::iota(frames.begin(), frames.end(), first);
    return frames;
  }

  kesto::testing::TempFolder folder_;
  recording::ReadableRecording recording_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::int32_t> started_;
  std::vector<std::int32_t> taken_;
  std::vector<std::pair<std::int64_t, std::int64_t>> reports_;
};

TEST_F(OrderedFramesTest, AStopInsideAChunkEndsThePassThereAndClaimsNoFurtherChunk) {
  const FrameSequence all({{0, Frames - 1}});
  // Heard by the one thread between two frames of its second chunk: frames
  // 14 and 15 of that chunk, and every later chunk, are never started, and
  // only the finished first chunk can have been taken.
  const PassEnd end = Run(
      all, {1, 8, 4, false},
      [&](std::int32_t frame) {
        if (frame == 13) stop_ = true;
      },
      [](std::int32_t) { return true; });
  EXPECT_TRUE(end.Cancelled);
  EXPECT_EQ(StartedSorted(), Upto(13));
  ASSERT_LE(taken_.size(), 8u);
  EXPECT_EQ(taken_, Upto(static_cast<std::int32_t>(taken_.size()) - 1));
}

TEST_F(OrderedFramesTest, TheTakerGetsEveryFrameInOrderUpToWhereItStopsOrDeclines) {
  const FrameSequence all({{0, Frames - 1}});
  for (const bool decline : {false, true}) {
    SCOPED_TRACE(decline ? "declined at frame 37" : "stop asked at frame 37");
    stop_ = false;
    taken_.clear();
    started_.clear();
    reports_.clear();
    const PassEnd end = Run(
        all, {3, 8, 4, false}, [](std::int32_t) {},
        [&](std::int32_t frame) {
          if (frame != 37) return true;
          if (!decline) stop_ = true;
          return !decline;
        });
    EXPECT_EQ(end.Cancelled, !decline);
    EXPECT_EQ(end.Declined, decline);
    EXPECT_EQ(taken_, Upto(37));
    ASSERT_FALSE(reports_.empty());
    // A declined frame is not done.
    EXPECT_EQ(reports_.back(), std::make_pair(std::int64_t{decline ? 37 : 38}, std::int64_t{Frames}));
    // Frame 37 lies in chunk 4; with 4 chunks ahead, no thread went past chunk 7.
    EXPECT_LT(StartedSorted().back(), 8 * 8);
  }
}

TEST_F(OrderedFramesTest, ASlowTakerHoldsTheThreadsWithinTheLookAhead) {
  // Two pieces: places 0-55 are frames 5-60, places 56-155 frames 100-199.
  const FrameSequence pieces({{5, 60}, {100, 199}});
  ASSERT_EQ(pieces.Count(), 156);
  const auto place = [](std::int32_t frame) { return frame <= 60 ? frame - 5 : 56 + frame - 100; };
  constexpr std::int32_t Chunk = 4;
  constexpr std::int64_t Ahead = 3;
  std::atomic<std::int32_t> furthest{-1};
  std::int32_t takenPlaces = 0;
  const PassEnd end = Run(
      pieces, {4, Chunk, Ahead, false},
      [&](std::int32_t frame) {
        std::int32_t seen = furthest.load();
        while (place(frame) > seen && !furthest.compare_exchange_weak(seen, place(frame))) {
        }
      },
      [&](std::int32_t frame) {
        // While the taker is on this chunk, the threads have claimed at most
        // the Ahead chunks from it on.
        const std::int64_t chunk = takenPlaces++ / Chunk;
        EXPECT_LT(furthest.load(), (chunk + Ahead) * Chunk) << "at frame " << frame;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
      });
  EXPECT_FALSE(end.Cancelled);
  EXPECT_FALSE(end.Declined);
  std::vector<std::int32_t> expected = Upto(60, 5);
  const std::vector<std::int32_t> second = Upto(199, 100);
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(taken_, expected);
  EXPECT_EQ(StartedSorted(), expected);  // each frame judged once
  ASSERT_FALSE(reports_.empty());
  EXPECT_EQ(reports_.back(), std::make_pair(std::int64_t{156}, std::int64_t{156}));
}

}  // namespace
}  // namespace kesto::jobs
