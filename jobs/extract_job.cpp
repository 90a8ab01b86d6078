/*
 * Writes the frames of a stretch into a folder, one JPEG file each. Extract resolves the bounds,
 * makes the folder, then hands writeFrame to ForEachShowableFrame, which judges each frame and
 * calls it for those that draw. The walk and writeFrame fill the same report, so it tells what was
 * done even when the walk ends early.
 */
#include "jobs/extract_job.h"

#include <filesystem>
#include <system_error>

#include "jobs/showable_frames.h"
#include "os/output_file.h"
#include "os/posix_file.h"

namespace kesto::jobs {
namespace {

using os::Failure;

// The player's snapshot base name (YYMMDD_HHMMSS_) then the frame number:
// unique within a recording, and in time order wherever the clock was.
std::string ExtractedFileName(const recording::FrameStamp& stamp, std::int32_t frame) {
  return stamp.BaseName + "frame" + std::to_string(frame) + ".jpg";
}

os::Status WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  os::OutputFile out;
  os::Status status = out.Create(path);
  // Each step runs only when the one before succeeded, and the first failure is what the caller
  // gets.
  if (status.Ok()) status = out.Write(bytes);
  if (status.Ok()) status = out.Publish();
  return status;
}

}  // namespace

os::Result<ExtractReport> Extract(recording::ReadableRecording& recording, const ExtractRequest& request,
                                        const JobControl& control) {
  recording::FrameReader& reader = recording.Reader();
  // Resolved before the folder is touched, so bounds that fail leave no new folder behind.
  const auto span = recording::ResolveFrameBounds(reader, recording.TotalFrames(), request.From, request.To);
  if (!span.Ok()) return Failure{recording.Path() + ": " + span.Error()};

  const std::string& folder = request.Folder;
  std::error_code error;
  std::filesystem::create_directories(os::Utf8Path(folder), error);
  if (error || !std::filesystem::is_directory(os::Utf8Path(folder))) {
    return Failure{folder + ": cannot create the folder" + (error ? ": " + error.message() : std::string())};
  }
  const std::string prefix = os::IsSeparator(folder.back()) ? folder : folder + "/";

  ExtractReport report;
  report.Span = *span;
  const auto writeFrame = [&](const recording::FrameRead& read) -> os::Status {
    const std::string name = prefix + ExtractedFileName(read.Stamp, read.Frame);
    // A taken name returns success, so the walk goes on; a failed write below returns a Failure,
    // which ends it.
    if (os::PathTaken(name)) {
      report.Skipped.Add(read.Frame, name, "already exists; not replaced");
      ++report.NotReplaced;
      return {};
    }
    const os::Status written = WriteNewFile(name, read.Jpeg);
    if (!written.Ok()) return Failure{name + ": " + written.Error()};
    report.Written.Add(read.Frame);
    return {};
  };
  const WalkEnd end = ForEachShowableFrame(reader, *span, control, report.Skipped, report.Incomplete, writeFrame);
  report.Cancelled = end.Cancelled;
  report.Stopped = end.Stopped;
  return report;
}

}  // namespace kesto::jobs
