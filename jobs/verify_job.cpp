#include "jobs/verify_job.h"

#include <memory>

#include "jobs/frame_verdict.h"
#include "jobs/ordered_frames.h"
#include "os/processors.h"

namespace kesto::jobs {
namespace {

using recording::FrameState;

// What a thread found about one frame: all the merge needs.
struct Verdict {
  FrameState State = FrameState::Unreadable;
  bool HeaderValid = false;
  std::optional<recording::StampTime> When;
  std::string Where, Problem;  // for a frame that is not good
};

// Frames a thread takes at a time, and chunks that may wait for the merge:
// memory stays bounded while one thread is slow on a hard picture.
constexpr std::int32_t ChunkFrames = 32;
constexpr std::int64_t ChunksAhead = 64;

// One thread's reader, and its decoder unless only slots are checked.
struct ThreadJudge {
  recording::FrameReader* Reader = nullptr;
  std::unique_ptr<FrameJudge> Pictures;  // none for FrameCheck::Slot

  Verdict Judge(std::int32_t frame) {
    recording::FrameRead read = Pictures ? Pictures->Judge(frame) : Reader->ReadFrame(frame);
    Verdict verdict{read.State, read.HeaderValid, read.When, {}, {}};
    if (read.State != FrameState::Good) {
      verdict.Where = Reader->Where(read);
      verdict.Problem = std::move(read.Problem);
    }
    return verdict;
  }
};

void Merge(VerifyFindings& found, std::int32_t frame, Verdict& verdict) {
  switch (verdict.State) {
    case FrameState::Good: found.Good.Add(frame); break;
    case FrameState::Incomplete: found.Incomplete.Add(frame); break;
    case FrameState::Bad: found.Bad.Add(frame); break;
    case FrameState::Unreadable: found.Unreadable.Add(frame); break;
  }
  if (verdict.State != FrameState::Good) {
    SkippedFrames& list = verdict.State == FrameState::Incomplete ? found.Warned : found.NotGood;
    list.Add(frame, std::move(verdict.Where), std::move(verdict.Problem),
             verdict.HeaderValid ? verdict.When : std::nullopt);
  }
  // A stamp counts when the header is valid, whatever became of the data.
  if (!verdict.HeaderValid) return;
  if (verdict.When) {
    const StampedFrame stamped{frame, *verdict.When};
    if (!found.First) found.First = stamped;
    found.Last = stamped;
    found.Timeline.Add(frame, *verdict.When);
  } else {
    found.Impossible.Add(frame);
  }
}

// One thread per processor the program may run on.
int ThreadCount(const VerifyRequest& request) {
  return request.Threads > 0 ? request.Threads : os::UsableProcessors();
}

}  // namespace

VerifyFindings Verify(recording::ReadableRecording& recording, const VerifyRequest& request,
                      const JobControl& control) {
  VerifyFindings found(request.GapSeconds);
  const std::int32_t total = recording.TotalFrames();
  if (total <= 0) return found;
  const PassShape shape{ThreadCount(request), ChunkFrames, ChunksAhead, false};
  const auto makeJudge = [check = request.Check](recording::FrameReader& reader) {
    ThreadJudge judge{&reader, nullptr};
    if (check == FrameCheck::Picture) judge.Pictures = std::make_unique<FrameJudge>(reader);
    return judge;
  };
  const PassEnd end = RunOrderedFrames<Verdict>(
      recording, FrameSequence({{0, total - 1}}), shape, control, makeJudge,
      [](ThreadJudge& judge, std::int32_t frame, Verdict& verdict) { verdict = judge.Judge(frame); },
      [&](std::int32_t frame, Verdict& verdict) {
        Merge(found, frame, verdict);
        return true;
      });
  found.Cancelled = end.Cancelled;
  return found;
}

}  // namespace kesto::jobs
