// Looking up the activity of a stretch; see activity_lookup.h.
#include "tools/activity_lookup.h"

#include <algorithm>
#include <string>

#include "jobs/activity_cache.h"
#include "jobs/frame_verdict.h"
#include "os/processors.h"
#include "recording/jpeg_header.h"
#include "tools/job_line.h"
#include "tools/terminal_text.h"

namespace kesto::tag {
namespace {

using jobs::PictureRegion;

// Frames judged from the start of a stretch for its pictures' size before
// a scan: enough to pass a few damaged ones, few enough to cost nothing.
constexpr std::int32_t SizeLookFrames = 64;

// The picture size of the first good frame of span, the one whose size the
// scan takes, when it lies among the first SizeLookFrames.
std::optional<recording::PictureSize> FirstPictureSize(recording::FrameReader& reader, recording::FrameSpan span) {
  jobs::FrameJudge judge(reader);
  const std::int32_t last = std::min<std::int64_t>(span.Last, std::int64_t{span.First} + SizeLookFrames - 1);
  for (std::int32_t frame = span.First; frame <= last; ++frame) {
    const recording::FrameRead read = judge.Judge(frame);
    if (read.State == recording::FrameState::Good) return recording::JpegPictureSize(read.Jpeg);
  }
  return std::nullopt;
}

os::Status Fits(const std::optional<PictureRegion>& region, int width, int height) {
  if (!region) return {};
  const os::Status fits = region->FitsIn(width, height);
  if (fits.Ok()) return fits;
  return os::Failure{"--region " + fits.Error()};
}

os::Status FitsGrid(const std::optional<PictureRegion>& region, const jobs::ActivityScan& scan) {
  const auto& grid = scan.Track.Grid();
  return grid ? Fits(region, grid->Width, grid->Height) : os::Status{};
}

}  // namespace

os::Result<std::optional<PictureRegion>> ParseRegionOption(const Options& options) {
  const auto text = options.Value("--region");
  if (!text) return std::optional<PictureRegion>();
  const auto region = PictureRegion::Parse(*text);
  if (!region.Ok()) return os::Failure{"--region " + region.Error()};
  return std::optional<PictureRegion>(*region);
}

os::Result<FoundActivity> FindActivity(recording::ReadableRecording& recording, recording::FrameSpan span,
                                       const std::optional<PictureRegion>& region, Streams streams) {
  FoundActivity found;
  const auto cache = jobs::ActivityCache::OfUser();
  // The files as they are before the scan, read once: what is kept is keyed
  // on what was scanned.
  const auto files = cache ? jobs::ActivityCache::FilesOf(recording) : std::nullopt;
  if (auto kept = files ? cache->Load(*files, span) : std::nullopt) {
    found.Scan = std::move(*kept);
    found.Cached = true;
    found.RegionFits = FitsGrid(region, found.Scan);
    return found;
  }
  // A region that misses the pictures is a wrong command line, told before
  // a scan spends minutes.
  if (region) {
    if (const auto size = FirstPictureSize(recording.Reader(), span)) {
      found.RegionFits = Fits(region, size->Width, size->Height);
      if (!found.RegionFits.Ok()) return found;
    }
  }
  jobs::ActivityRequest request;
  request.From = std::int64_t{span.First};
  request.To = std::int64_t{span.Last};
  request.Region = region;
  // No window to keep smooth here: every processor decodes.
  request.Threads = os::UsableProcessors();
  JobLine line(streams.Err, "activity");
  auto scanned = jobs::ScanActivity(recording, request, line.Control());
  line.Finish();
  found.Signal = line.Signal();
  if (!scanned.Ok()) return os::Failure{scanned.Error()};
  found.Scan = std::move(*scanned);
  if (cache && !found.Scan.Cancelled) {
    const os::Status kept = files ? cache->Store(*files, found.Scan)
                                  : os::Failure{recording.Path() + ": the files' identity cannot be read"};
    if (!kept.Ok()) {
      streams.Err << "kesto-tag: note: the scan is not kept for next time: " << Printable(kept.Error()) << "\n";
    }
  }
  // The size the scan found, for a stretch whose first frames were all
  // damaged.
  found.RegionFits = FitsGrid(region, found.Scan);
  return found;
}

os::Result<std::vector<recording::FrameSpan>> EventPieces(const jobs::ActivityScan& scan,
                                                          const std::optional<PictureRegion>& region,
                                                          const std::string& path) {
  const auto events = jobs::EventsIn(scan.Track, region);
  if (!events.Ok()) return os::Failure{path + ": " + events.Error()};
  if (events->empty()) {
    return os::Failure{path + ": no activity from frame " + std::to_string(scan.Span.First) + " to " +
                       std::to_string(scan.Span.Last) + (region ? " in the region " + region->Text() : "") +
                       "; nothing written"};
  }
  std::vector<recording::FrameSpan> pieces;
  for (const jobs::ActivityEvent& event : *events) pieces.push_back({event.FirstFrame, event.LastFrame});
  return pieces;
}

}  // namespace kesto::tag
