/*
 * Judges the frames of the given spans on several threads and hands them on in frame order. Each
 * thread fills a JudgedFrame through a FrameJudge of its own; the second callback then takes the
 * results in order, passing good and incomplete frames to use and noting the others as skipped. A
 * failure from use ends the walk and comes back in Stopped.
 */
#include "jobs/showable_frames.h"

#include <algorithm>
#include <memory>

#include "jobs/frame_verdict.h"
#include "jobs/ordered_frames.h"
#include "os/processors.h"

namespace kesto::jobs {
namespace {

// Frames a thread judges at a time.
constexpr std::int32_t ChunkFrames = 16;

// A frame as its thread judged it, with its JPEG bytes kept apart from the
// thread's frame buffer, which the next frame's read overwrites.
struct JudgedFrame {
  recording::FrameRead Read;
  std::vector<std::uint8_t> Jpeg;
};

}  // namespace

WalkEnd ForEachShowableFrame(recording::ReadableRecording& recording, const std::vector<recording::FrameSpan>& spans,
                             int threads, const JobControl& control, SkippedFrames& skipped, SkippedFrames& incomplete,
                             const std::function<os::Status(const recording::FrameRead&)>& use,
                             const std::function<bool(const recording::FrameRead&)>& drawsCleanly) {
  using recording::FrameState;
  // With 8 processors and threads 0 this gives 7; the max keeps one thread on a single processor.
  const int wanted = threads > 0 ? threads : std::max(1, os::UsableProcessors() - 1);
  // The look-ahead is in chunks: 4 threads give 10, or 160 frames.
  const PassShape shape{wanted, ChunkFrames, 2 * static_cast<std::int64_t>(wanted) + 2, false};
  const recording::FrameReader& reader = recording.Reader();
  WalkEnd end;
  const PassEnd pass = RunOrderedFrames<JudgedFrame>(
      recording, FrameSequence(spans), shape, control,
      [](recording::FrameReader& own) { return std::make_unique<FrameJudge>(own); },
      [&](std::unique_ptr<FrameJudge>& judge, std::int32_t frame, JudgedFrame& out) {
        out.Read = judge->Judge(frame, drawsCleanly);
        out.Jpeg.assign(out.Read.Jpeg.begin(), out.Read.Jpeg.end());
        // Cleared so that no view into the thread's buffer outlives the next read.
        out.Read.Jpeg = {};
      },
      [&](std::int32_t, JudgedFrame& judged) {
        recording::FrameRead& read = judged.Read;
        if (read.State != FrameState::Good && read.State != FrameState::Incomplete) {
          skipped.Add(reader, read);
          return true;
        }
        // Points at the copy held by judged, so use must copy any bytes it keeps.
        read.Jpeg = judged.Jpeg;
        end.Stopped = use(read);
        if (!end.Stopped.Ok()) return false;
        // Listed only once use has accepted the frame.
        if (read.State == FrameState::Incomplete) incomplete.Add(reader, read);
        return true;
      });
  end.Cancelled = pass.Cancelled;
  return end;
}

}  // namespace kesto::jobs
