// The report of a recording as evidence, for a third party to read and
// check: its folder and files with their digests (and a verified copy's
// record, checked again), the index, the stamps and the breaks between
// them, every frame's verdict, the frames outside the index, the activity
// found, the bookmarks with each frame's picture and digest, and what was
// made from it. Gathered once into a value, then written as JSON, as one
// self-contained HTML page, or drawn as a PDF from the same value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jobs/activity.h"
#include "jobs/activity_cache.h"
#include "jobs/job_control.h"
#include "jobs/recording_notes.h"
#include "jobs/verify_job.h"
#include "os/result.h"
#include "recording/recording_set.h"
#include "recording/timeline.h"

namespace kesto::jobs {

struct ReportFile {
  std::string Name;  // in the recording's folder
  std::uint64_t Size = 0;
  std::string Modified;  // "YYYY-MM-DD HH:MM:SS UTC"
  std::string Sha256;    // "" when it could not be read, and then Problem says why
  std::string Problem;
  std::string Acquired;  // the digest a verified copy's record gives it, "" when none
};

// A verified copy's record (acquisition.json beside SHA256SUMS), and its
// files' digests made again now.
struct ReportAcquisition {
  std::string Source, Program, Version, Started, Result;  // as recorded
  bool CheckedSame = false;     // every file SHA256SUMS lists is the same, and nothing else beside them
  std::vector<std::string> Findings;  // "record_1.tag: differs", or why the check could not be made
};

struct ReportBookmark {
  Bookmark Mark;
  std::vector<std::uint8_t> Jpeg;  // the frame's JPEG bytes as read now; empty when unreadable
  std::string JpegSha256;
  std::string Problem;  // why there is no picture
};

struct ReportContent {
  std::string Folder;
  std::string Opened;  // "indexed" or "single-file"
  std::int32_t TotalFrames = 0;
  std::optional<recording::RecordingIndex> Index;  // an indexed recording's
  std::vector<ReportFile> Files;
  std::optional<ReportAcquisition> Acquisition;

  std::optional<StampedFrame> First, Last;
  std::int64_t GapSeconds = 10;
  std::vector<recording::TimelineBreak> Breaks;  // the first listed ones
  std::int64_t BreakCount = 0;
  std::int64_t Good = 0, Incomplete = 0, Bad = 0, Unreadable = 0;

  std::optional<std::int64_t> OutsideIndex;  // frames on the card the recording does not number; none when not surveyed
  std::string SurveyProblem;

  bool ActivityScanned = false;  // a finished scan of the whole recording was kept
  std::vector<ActivityEvent> Events;

  std::vector<ReportBookmark> Bookmarks;
  std::vector<MadeOutput> Outputs;
  std::string NotesProblem;  // why no bookmarks and outputs could be read, "" when they were

  std::string Made;  // "YYYY-MM-DD HH:MM:SS UTC"
  std::string Program, Version;
  bool Cancelled = false;  // stopped early: not a report to hand out
};

struct ReportRequest {
  std::string Path;  // any file of the recording, or its folder
  std::string Program, Version;
  std::optional<NotesStore> Notes;     // where the bookmarks and outputs are kept; none: not read
  std::optional<ActivityCache> Cache;  // where a scan may be kept; none: "not scanned"
  std::int64_t GapSeconds = 10;
  int Threads = 0;  // for the verify, as VerifyRequest's
};

// Gathers the report, reading every frame once (the verify, whose progress
// the control hears) and every file through once; fails when path opens
// no recording. A stop request ends it early with Cancelled set.
os::Result<ReportContent> GatherReport(const ReportRequest& request, const JobControl& control);

// The report as one JSON object, on one line (indent below 0) or laid out
// for reading; the pictures are left out, their digests and sizes kept.
// Bytes of a path or a note that are no UTF-8 come as "\udcXX", as in
// kesto-tag's other answers.
std::string ReportJson(const ReportContent& content, int indent = -1);

// The report as one HTML page needing nothing else: styles inline, the
// pictures as data: addresses of their JPEG bytes, UTF-8.
std::string ReportHtml(const ReportContent& content);

}  // namespace kesto::jobs
