#include "jobs/extract_job.h"

#include "jobs/showable_frames.h"
#include "os/output_file.h"
#include "os/file.h"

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

// Names tried for a new folder before giving up: a folder holding this
// many exports of one stretch is no place for another.
constexpr int NewFolderAttempts = 999;

// The first stamp among the frames of span, as the pictures' names start
// (YYMMDD_HHMMSS_), or nothing when no header there is valid.
std::string FirstBaseName(recording::FrameReader& reader, const recording::FrameSpan& span,
                          const JobControl& control) {
  for (std::int32_t frame = span.First; frame <= span.Last && !control.Cancelled(); ++frame) {
    const recording::FrameHeaderRead read = reader.ReadHeader(frame);
    if (read.HeaderValid) return read.Stamp.BaseName;
  }
  return {};
}

// Makes the new folder for span inside parent; its path, or why not
// ("PARENT: what").
os::Result<std::string> MakeNewFolder(const std::string& parent, const std::string& baseName,
                                      const recording::FrameSpan& span) {
  const std::string prefix = os::IsSeparator(parent.back()) ? parent : parent + "/";
  const std::string name = baseName + "frame" + std::to_string(span.First) + "-" + std::to_string(span.Last);
  for (int n = 1; n <= NewFolderAttempts; ++n) {
    const std::string path = prefix + name + (n == 1 ? std::string() : "_" + std::to_string(n));
    const auto made = os::CreateNewFolder(path);
    if (!made.Ok()) return Failure{parent + ": cannot make a folder in it: " + made.Error()};
    if (*made == os::CreateResult::Created) return path;
  }
  return Failure{parent + ": " + name + " to " + name + "_" + std::to_string(NewFolderAttempts) +
                 " are all taken"};
}

}  // namespace

os::Result<ExtractReport> Extract(recording::ReadableRecording& recording, const ExtractRequest& request,
                                        const JobControl& control) {
  recording::FrameReader& reader = recording.Reader();
  const auto span = recording::ResolveFrameBounds(reader, recording.TotalFrames(), request.From, request.To);
  if (!span.Ok()) return Failure{recording.Path() + ": " + span.Error()};

  std::string folder = request.Folder;
  if (folder.empty()) return Failure{"no folder to write the pictures into"};
  if (os::Status made = os::MakeDirectories(folder); !made.Ok()) {
    return Failure{folder + ": cannot create the folder: " + made.Error()};
  }
  if (request.InNewFolder) {
    auto made = MakeNewFolder(folder, FirstBaseName(reader, *span, control), *span);
    if (!made.Ok()) return Failure{made.Error()};
    folder = std::move(*made);
  }
  const std::string prefix = os::IsSeparator(folder.back()) ? folder : folder + "/";

  ExtractReport report;
  report.Span = *span;
  report.Folder = folder;
  const auto writeFrame = [&](const recording::FrameRead& read) -> os::Status {
    const std::string name = prefix + ExtractedFileName(read.Stamp, read.Frame);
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
  const WalkEnd end =
      ForEachShowableFrame(recording, {*span}, 0, control, report.Skipped, report.Incomplete, writeFrame);
  report.Cancelled = end.Cancelled;
  report.Stopped = end.Stopped;
  return report;
}

}  // namespace kesto::jobs
