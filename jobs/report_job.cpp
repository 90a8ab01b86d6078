// Gathers a recording's report and writes it as JSON and as one HTML page.
#include "jobs/report_job.h"

#include <chrono>
#include <map>

#include <nlohmann/json.hpp>

#include "jobs/acquire_job.h"
#include "jobs/recording_files.h"
#include "jobs/survey_job.h"
#include "os/copy_files.h"
#include "os/own_program.h"
#include "os/file.h"
#include "os/sha256.h"
#include "recording/frame_reader.h"
#include "recording/stamp_time.h"

namespace kesto::jobs {
namespace {

using json = nlohmann::ordered_json;

// Turns a recording on disk into one ReportContent value that can be printed without reading the
// recording again. GatherReport drives the helpers in a fixed order: the files are described and
// hashed, a verified copy's record is laid over those entries, the frames are verified, and then
// the survey, a kept activity scan and the notes are added. Trouble in a later step is kept as
// text or as an unset value in the result, so only a path that opens no recording fails the whole.
// A stop request is looked for between the long steps and ends in Cancelled.
constexpr std::size_t ReadPiece = 1u << 20;

// The seconds count from 1970, and the suffix tells the result apart from the frames' own stamps,
// which the report prints with no zone. 0 gives 1970-01-01 00:00:00 UTC.
std::string UtcText(std::int64_t seconds) {
  return recording::TimeText(recording::StampTime{std::chrono::seconds{seconds}}) + " UTC";
}

// Size, time and digest of a file read once through, its last access kept.
ReportFile DescribeFile(const std::string& folder, const std::string& name, const JobControl& control) {
  ReportFile file;
  file.Name = name;
  auto source = os::SourceFile::Open(folder + name);
  if (!source.Ok()) {
    file.Problem = source.Error();
    return file;
  }
  if (const auto identity = source->Identity()) {
    file.Size = identity->Size;
    file.Modified = UtcText(identity->ModifiedSeconds);
  }
  os::Sha256 digest;
  std::vector<std::uint8_t> piece(ReadPiece);
  // Runs until a read returns nothing, not up to the size noted above, and moves on by what was
  // really read, so a short read neither skips nor repeats bytes. With full reads, a file of
  // 2500000 bytes is taken at offsets 0, 1048576 and 2097152, and the empty read at 2500000 ends
  // it.
  for (std::uint64_t offset = 0;;) {
    // A stop leaves digest and problem both empty, because the digest of half a file would pass
    // for that of the whole. GatherReport asks control again once the files are done.
    if (control.Cancelled()) return file;
    const auto read = source->ReadAt(piece.data(), piece.size(), offset);
    if (!read.Ok()) {
      file.Problem = "cannot read at offset " + std::to_string(offset) + ": " + read.Error();
      return file;
    }
    if (*read == 0) break;
    digest.Update({piece.data(), *read});
    offset += *read;
  }
  const auto done = digest.Finish();
  if (done.Ok()) {
    file.Sha256 = os::Sha256Hex(*done);
  } else {
    file.Problem = done.Error();
  }
  return file;
}

// The recording's own files: the index and the data files, as opened.
std::vector<std::string> RecordingFileNames(const recording::RecordingSet& set, recording::OpenResult opened) {
  std::vector<std::string> names;
  const std::string folder = recording::FolderOf(set.Path());
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so a bare name comes
  // back whole.
  const auto nameOf = [&](const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); };
  if (opened == recording::OpenSingleFile) {
    names.push_back(nameOf(set.DataFilePath(0)));
    return names;
  }
  if (os::PathTaken(folder + "index.cfg")) names.push_back("index.cfg");
  for (const std::string& path : set.PresentDataFiles()) names.push_back(nameOf(path));
  return names;
}

const char* VerdictText(CheckVerdict verdict) {
  switch (verdict) {
    case CheckVerdict::Same: return "same";
    case CheckVerdict::Differs: return "differs";
    case CheckVerdict::Unreadable: return "unreadable";
    case CheckVerdict::NotListed: return "not listed in SHA256SUMS";
  }
  return "";
}

// A verified copy's record, when the folder holds one, checked again.
std::optional<ReportAcquisition> AcquisitionOf(const std::string& folder, std::vector<ReportFile>& files,
                                               const JobControl& control) {
  const std::string recordPath = folder + AcquisitionFileName;
  // Either file missing means there is no verified copy to speak of, which the report shows as no
  // acquisition and not as a failed one.
  if (!os::PathTaken(folder + SumsFileName) || !os::PathTaken(recordPath)) return std::nullopt;
  ReportAcquisition acquisition;
  const auto text = os::ReadWholeFile(recordPath, NotesStore::MaxFileBytes);
  // With exceptions turned off, bad JSON parses to a discarded value, and a file that was not read
  // stands as null. Neither is an object, so both end in the finding below, and the digests are
  // still checked after it.
  const json record = text ? json::parse(*text, nullptr, false) : json();
  if (!record.is_object()) {
    acquisition.Findings.push_back(std::string(AcquisitionFileName) + ": cannot be read as a record");
  } else {
    const auto field = [&](const char* key) {
      const auto found = record.find(key);
      return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    acquisition.Source = field("source");
    acquisition.Program = field("program");
    acquisition.Version = field("version");
    acquisition.Result = field("result");
    if (const auto started = record.find("started"); started != record.end() && started->is_object()) {
      if (const auto utc = started->find("utc"); utc != started->end() && utc->is_string()) {
        acquisition.Started = utc->get<std::string>();
      }
    }
    std::map<std::string, std::string> recorded;
    if (const auto listed = record.find("files"); listed != record.end() && listed->is_array()) {
      for (const json& entry : *listed) {
        // is_object has to come first, because value throws on anything else. The two type checks
        // also make the const operator[] on the next line legal, since it needs the key to exist.
        if (entry.is_object() && entry.value("name", json()).is_string() && entry.value("sha256", json()).is_string()) {
          recorded[entry["name"].get<std::string>()] = entry["sha256"].get<std::string>();
        }
      }
    }
    // Works on entries DescribeFile has already filled and matches them by exact name; a file the
    // record does not name keeps an empty Acquired.
    for (ReportFile& file : files) {
      if (const auto found = recorded.find(file.Name); found != recorded.end()) file.Acquired = found->second;
    }
  }
  const auto check = CheckAcquisition(folder, control);
  if (!check.Ok()) {
    acquisition.Findings.push_back(check.Error());
    return acquisition;
  }
  // A check that was stopped may have met only equal files so far, so it does not count as the
  // same.
  acquisition.CheckedSame = check->AllSame() && !check->Cancelled;
  for (const CheckedFile& file : check->Files) {
    if (file.Verdict == CheckVerdict::Same) continue;
    acquisition.Findings.push_back(file.Name + ": " + VerdictText(file.Verdict) +
                                   (file.Why.empty() ? "" : " (" + file.Why + ")"));
  }
  return acquisition;
}

void AddBookmarks(ReportContent& content, recording::ReadableRecording& recording, const std::vector<Bookmark>& marks) {
  for (const Bookmark& mark : marks) {
    ReportBookmark entry;
    entry.Mark = mark;
    // Frames count from 0: with 100 frames, 99 is the last one read and 100 gets the problem text.
    // The bookmark is listed either way.
    if (mark.Frame < 0 || mark.Frame >= recording.TotalFrames()) {
      entry.Problem = "no such frame in the recording now";
    } else {
      const recording::FrameRead frame = recording.Reader().ReadFrame(mark.Frame);
      if (frame.State != recording::FrameState::Good || frame.Jpeg.empty()) {
        entry.Problem = frame.Problem.empty() ? "no picture" : frame.Problem;
      } else {
        entry.Jpeg.assign(frame.Jpeg.begin(), frame.Jpeg.end());
        // Hashes the copy that goes into the report, so the digest belongs to exactly the bytes
        // the page embeds.
        if (const auto digest = os::Sha256Of(entry.Jpeg); digest.Ok()) {
          entry.JpegSha256 = os::Sha256Hex(*digest);
        } else {
          entry.Problem = digest.Error();
        }
      }
    }
    content.Bookmarks.push_back(std::move(entry));
  }
}

}  // namespace

os::Result<ReportContent> GatherReport(const ReportRequest& request, const JobControl& control) {
  recording::ReadableRecording recording;
  if (recording.Open(request.Path) == recording::OpenUnknown) {
    return os::Failure{request.Path + ": " + recording::WhyNoRecording(request.Path)};
  }
  ReportContent content;
  content.Program = request.Program;
  content.Version = request.Version;
  content.Folder = recording::FolderOf(recording.Path());
  // Named in full, as a reader elsewhere needs it; the files are read
  // through the name as given.
  const std::string folder = content.Folder;
  if (const auto real = os::RealPath(folder); real.Ok()) {
    // The root folder already ends in a separator, so adding one blindly would give two.
    content.Folder = *real + (os::IsSeparator(real->back()) ? "" : "/");
  }
  content.Opened = recording::OpenResultName(recording.Result());
  content.TotalFrames = recording.TotalFrames();
  if (recording.Result() == recording::OpenIndexed) content.Index = recording.Set().Index();

  for (const std::string& name : RecordingFileNames(recording.Set(), recording.Result())) {
    content.Files.push_back(DescribeFile(folder, name, control));
  }
  content.Acquisition = AcquisitionOf(folder, content.Files, control);
  if (control.Cancelled()) {
    content.Cancelled = true;
    return content;
  }

  VerifyRequest verify;
  verify.GapSeconds = request.GapSeconds;
  verify.Threads = request.Threads;
  const VerifyFindings found = Verify(recording, verify, control);
  // The findings are copied before Cancelled is looked at, so a stopped report still carries the
  // counts reached by then.
  content.GapSeconds = request.GapSeconds;
  content.First = found.First;
  content.Last = found.Last;
  content.Breaks = found.Timeline.Breaks();
  content.BreakCount = found.Timeline.BreakCount();
  content.Good = found.Good.Count();
  content.Incomplete = found.Incomplete.Count();
  content.Bad = found.Bad.Count();
  content.Unreadable = found.Unreadable.Count();
  if (found.Cancelled) {
    content.Cancelled = true;
    return content;
  }

  // Headers only: far quicker than the verify, and it says what the index hides.
  const auto survey = SurveyRecording(recording.Path(), {nullptr, control.Cancel}, request.Threads);
  if (survey.Ok() && !survey->Cancelled) {
    // The size is made signed before the subtraction, so the difference cannot wrap. 1200 frames
    // found with 1000 of them numbered leaves 200 outside.
    content.OutsideIndex = static_cast<std::int64_t>(survey->Frames.size()) - survey->Numbered;
  } else {
    content.SurveyProblem = survey.Ok() ? "stopped" : survey.Error();
  }

  const auto files = FilesOf(recording.Set(), recording.Result());
  // An empty recording is kept out because its range would run from 0 to -1.
  if (request.Cache && files && content.TotalFrames > 0) {
    if (const auto scan = request.Cache->Load(*files, {0, content.TotalFrames - 1}); scan && !scan->Cancelled) {
      if (auto events = EventsIn(scan->Track, std::nullopt); events.Ok()) {
        // Set even when no events follow, since this is what separates a scan that found nothing
        // from no scan.
        content.ActivityScanned = true;
        content.Events = std::move(*events);
      }
    }
  }

  if (!request.Notes) {
    content.NotesProblem = "no data folder";
  } else if (!files) {
    // The same identity keys both the scan and the notes, so without it neither can be looked up.
    content.NotesProblem = "the recording's files cannot be read to tell them from others";
  } else if (auto notes = request.Notes->Load(*files); !notes.Ok()) {
    content.NotesProblem = notes.Error();
  } else {
    AddBookmarks(content, recording, notes->Bookmarks);
    content.Outputs = notes->Outputs;
  }

  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  content.Made = UtcText(now.time_since_epoch().count());
  // Catches a stop that came after the verify, during the survey or the bookmarks.
  content.Cancelled = control.Cancelled();
  return content;
}

}  // namespace kesto::jobs
