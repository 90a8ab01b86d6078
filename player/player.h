// The player's operations: showing a frame, moving through a recording and
// playing it. One instance serves the main window for the whole process.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <vector>

#include "imaging/adjustments.h"
#include "imaging/rgb_image.h"
#include "jobs/activity_job.h"
#include "jobs/frame_averager.h"
#include "jobs/recording_notes.h"
#include "jobs/stamp_index_job.h"
#include "player/evidence.h"
#include "player/marks.h"
#include "player/recording_check.h"
#include "player/recording_pace.h"
#include "player/player_context.h"
#include "os/result.h"
#include "player/player_window.h"
#include "recording/all_frames.h"
#include "recording/frame_reader.h"
#include "recording/recording_set.h"
#include "recording/slot.h"
#include "recording/stamp_index.h"
#include "recording/stamp_time.h"

namespace kesto::player {

// Width of the picture area the frame is drawn into.
inline constexpr int PictureWidth = 352;
inline constexpr int PictureHeight = 288;
// Pause before playback shows its first frame.
inline constexpr int PlaybackStartPauseMs = 100;
// Snapshots of one stamp are numbered 1 to this.
inline constexpr int MaxSnapshotsPerStamp = 999;

// The files the player works with, fixed when it is made.
struct PlayerPaths {
  std::string CaptureDir;       // the snapshot folder, ending in '/'; made at the first snapshot
  std::string TempPicturePath;  // receives the JPEG data of every frame read
};

class Player {
 public:
  Player(PlayerWindow& window, PlayerPaths paths);

  // Read-only views: the player's operations are the only way to change them.
  const PlayerContext& Context() const { return context_; }
  const recording::RecordingSet& Recording() const { return recording_; }
  // The frames of the numbering shown: the recording's own, or every frame
  // on the card (SetAllFrames).
  std::int32_t TotalFrames() const { return all_ ? all_->TotalFrames() : recording_.TotalFrames(); }
  // The numbering of every frame while the window shows it, else null.
  const recording::AllFrames* AllFramesShown() const { return all_.get(); }
  // Shares it with a job the window starts (null for the own numbering).
  std::shared_ptr<const recording::AllFrames> SharedAllFrames() const { return all_; }

  // "显示全部帧": shows every frame on the card, oldest first by stamp,
  // after a survey of the folder behind the window's progress dialog, or
  // the recording's own numbering again; the frame shown stays shown, or
  // going back, the nearest the own numbering has. Cancelled, nothing
  // changes. False when the numbering did not change.
  bool SetAllFrames(bool on);

  // Frame display.
  FrameStatus ShowFrame(std::int32_t frame);

  // Navigation.
  void OpenCommand();                     // asks for a file, then OpenPath
  void OpenPath(const std::string& path);  // the Open command after its dialog
  void StepForward();
  void StepBack();
  void Jump();
  void BarChange();
  void SpeedChange();
  void WindowClose();
  void SetFrameRange(std::int32_t lastFrame);
  void SetBarPosition(std::int32_t frame);
  std::int32_t FrameFromBar() const;

  // Going straight to a frame, as the keyboard does: the frame is shown and
  // the bar follows; a frame outside the recording does nothing. Both are
  // guarded like the buttons.
  void GoToFrame(std::int32_t frame);
  void GoToLastFrame();

  // Going to a time: the first frame, in the recording's order, stamped at
  // or after moment, as the exact walk finds it, answered from the stamp
  // index; false when there is none (the shown frame then stays), no
  // recording is open or the index was not to be had. Before the index has
  // come, halving over the stamps answers where they rise.
  bool GoToTime(recording::StampTime moment);
  // The stamp index of the recording open now, made on a worker as it
  // opened; one for another path is not taken. Until it has come, a search
  // that needs it waits for it (or, with none being built, builds it)
  // behind the window's progress dialog, never on the window's thread.
  // Taken only for the numbering shown: numbering is the one it was made
  // in (null: the recording's own).
  void UseStampIndex(std::shared_ptr<const recording::StampIndex> index, const std::string& path,
                     const recording::AllFrames* numbering = nullptr);
  bool HasStampIndex() const { return stamps_ != nullptr; }
  // The stamp index of the recording at path being built beside the
  // window: a search that needs it waits for this one, never starts another.
  void ExpectStampIndex(std::shared_ptr<const jobs::StampIndexBuild> build, const std::string& path);
  // Going to a time the user gave: as GoToTime, and when no frame lies at or
  // after it, a box says so with the stamps the recording starts and ends with.
  void GoToGivenTime(recording::StampTime moment);
  // Going to a time of day given alone: the first frame at or after it on
  // the recording's first day whose stamps reach over it (the day's earliest
  // stamp at or before the time's end, its latest at or after its start);
  // given the same time again, on the next such day, and after the last on
  // the first again. The status line says which day of how many; when no
  // day has it, a box says so with the stamps the recording starts and ends
  // with.
  void GoToTimeOfDay(recording::TimeOfDay time);
  // The stamp of the current frame, when its header names a real time.
  std::optional<recording::StampTime> CurrentStamp();
  // A minute of recording time forward (+1) or back (-1) from the current
  // frame's stamp; stays where there is no such frame.
  void StepMinute(int direction);

  // Playback.
  void PlayButtonPress();
  bool Playing() const;
  // Ends playback as a press of the play button would; nothing when stopped.
  void StopPlayback();
  // Playback at the recording's own pace instead of the speed bar's: each
  // frame at its stamp's time (the frames of one second spread evenly over
  // it), at a rate of x1/4 to x64. A step of over PaceBreakSeconds between
  // stamps is not waited out, and the status line says what was skipped;
  // a window that cannot keep up shows the frame due now and counts the
  // frames it passed over, told in the status line when playback stops.
  // The rate is kept while the mode is off; the window shows it while on.
  void SetRecordingPace(bool on);
  bool RecordingPace() const { return recordingPace_; }
  void PaceFaster();
  void PaceSlower();
  void PaceNormal();
  const PaceRate& Rate() const { return paceRate_; }
  // Of the last playback, or the one going on.
  const PaceReport& LastPaceReport() const { return paceReport_; }
  // The stretch to export: I and O mark the frame shown as its start and its
  // end; opening another recording clears both.
  void MarkIn();
  void MarkOut();
  const ExportMarks& Marks() const { return marks_; }
  // The marked stretch in order, from the first frame or to the last one
  // where a mark is missing.
  recording::FrameSpan MarkedStretch() const;

  // Activity: the scan of the recording open now, kept as the window's scan
  // or the cache gave it (one for another path is not taken); the events
  // follow from it and the region, found again from the kept track whenever
  // either changes, never by decoding.
  // A scan or scores are taken only for the numbering shown: numbering is
  // the one they were found in (null: the recording's own).
  void UseActivity(std::shared_ptr<const jobs::ActivityScan> scan, const std::string& path,
                   const recording::AllFrames* numbering = nullptr);
  const jobs::ActivityScan* Activity() const { return activity_.get(); }
  // The same, shared with a job that outlives a new scan's arrival.
  std::shared_ptr<const jobs::ActivityScan> SharedActivity() const { return activity_; }
  // The part of the picture events are looked for in, in the frame's own
  // pixels; none for the whole picture. Opening another recording clears it.
  void SetRegion(std::optional<jobs::PictureRegion> region);
  const std::optional<jobs::PictureRegion>& Region() const { return region_; }
  const std::vector<jobs::ActivityEvent>& Events() const { return events_; }
  // While the scan of the recording open now goes on: the scores it has
  // found so far, told for region, in frame order, as the window gets them.
  // N and Shift+N answer from the events they make until the whole scan has
  // come; scores for another region than the one set now are not taken.
  void AddScannedScores(const std::vector<jobs::FrameScore>& scores, const std::optional<jobs::PictureRegion>& region,
                        const std::string& path, const recording::AllFrames* numbering = nullptr);
  // N and Shift+N: to the first frame of the next event after the current
  // frame, or of the last one before it; at either end nothing moves, as
  // with a minute's step that finds no frame, and the status line says so.
  void NextEvent();
  void PreviousEvent();
  // Playback that shows the events alone: from a quiet frame it jumps to
  // the next event's first frame, and stops after the last event. Without
  // kept activity it plays every frame.
  void SetSkipQuiet(bool skip) { skipQuiet_ = skip; }
  bool SkipQuiet() const { return skipQuiet_; }

  // The timeline's view of the recording, from the stamp index once it has
  // come: the runs of frames between breaks of over StretchGapSeconds, each
  // from its first stamp to its last; none before.
  static constexpr std::int64_t StretchGapSeconds = 10;
  std::vector<Stretch> RecordedStretches() const;
  // Frame, stamped when, after the frames already in stretches: it joins
  // the last stretch or begins another, as RecordedStretches has them.
  static void AddToStretches(std::vector<Stretch>& stretches, std::int32_t frame,
                             std::optional<recording::StampTime> when);
  // The frame whose stamp lies nearest moment, by the stamp index (built
  // behind the progress dialog when it has not come): the first at or after
  // it, or the one before that when nearer; the last stamped frame past
  // the recording's end.
  std::optional<std::int32_t> FrameNearTime(recording::StampTime moment);
  // Goes there, as the timeline's click does; false when there is no frame.
  bool GoToNearTime(recording::StampTime moment);
  // The JPEG data of a frame, for a small picture of it beside the timeline;
  // nothing when the frame has none. Valid until the player's next read.
  std::optional<std::span<const std::uint8_t>> FrameJpeg(std::int32_t frame);

  // Looking closely: the shown picture adjusted and averaged over the
  // frames around it (1 for none), at once and while playing; the line
  // over the picture says which. The recording, snapshots and exports stay
  // as recorded.
  void SetAdjustments(const imaging::Adjustments& adjust);
  const imaging::Adjustments& Adjust() const { return adjust_; }
  void SetAverageCount(int count);
  int AverageCount() const { return averageCount_; }
  void ResetAdjustments();
  bool Adjusting() const { return averageCount_ > 1 || adjust_.Any(); }
  // The line over the picture: "已调整：自动色阶，平均 8 帧"; empty when none is on.
  std::string AdjustedText() const;
  // What the picture area shows of the frame, at the frame's own
  // resolution and adjusted, as a PNG in the snapshot folder under the
  // first free STAMP_N.png, with the record of how it was made beside it.
  void SaveView();

  // Snapshots and views of the current frame.
  void TakeSnapshot();
  // Shows the snapshot folder in the file browser; a box names it when it
  // is not made yet or no browser shows it.
  void OpenSnapshotFolder();
  // Snapshots from now on go into folder (the user's choice); empty keeps
  // the one there is.
  void SetSnapshotFolder(const std::string& folder);
  void Zoom();

  // Bookmarks of the open recording, kept in the user's data folder for
  // its files (jobs/recording_notes.h). AddBookmark asks for a note and
  // bookmarks the frame shown; the next and previous ones are those after
  // and before the frame shown.
  void AddBookmark();
  // By the frame's number in the numbering shown, as the event list gives it.
  void EditBookmark(std::int32_t frame);
  void DeleteBookmark(std::int32_t frame);
  void NextBookmark();
  void PreviousBookmark();
  const std::vector<jobs::Bookmark>& Bookmarks() const { return notes_.Bookmarks; }
  // Where the bookmarks are kept (ending in '/'), for the recordings opened
  // from now on; empty, as at first, for the user's data folder.
  void SetNotesFolder(std::string folder) { notesDir_ = std::move(folder); }
  // Where they are kept now, for a report; none without a data folder.
  std::optional<jobs::NotesStore> KeptNotesStore() const { return NotesStoreNow(); }
  // Writes them to a new JSON file; adds those of such a file. Fail saying
  // why.
  os::Status ExportBookmarks(const std::string& path) const;
  os::Result<std::size_t> ImportBookmarks(const std::string& path);
  // What was written from the recording (kind "snapshot", "view", "export",
  // "extract"): the file, the frames it shows and the SHA-256 of the bytes
  // written, kept with the bookmarks for the report. RememberFile hashes
  // the finished file.
  // Without a digest (a file too large to read back) it is listed with none.
  void RememberOutput(const std::string& kind, const std::string& path, std::int32_t from, std::int32_t to,
                      const std::optional<os::Sha256Digest>& sha256);
  void RememberFile(const std::string& kind, const std::string& path, std::int32_t from, std::int32_t to);
  // Many at once, kept in one write; their times are set to now.
  void RememberOutputs(std::vector<jobs::MadeOutput> outputs);
  const std::vector<jobs::MadeOutput>& MadeOutputs() const { return notes_.Outputs; }
  // The event list's rows, in frame order.
  std::vector<EventListRow> EventListRows() const;

  // Pause between two frames at the current speed.
  int FramePauseMs() const { return context_.SpeedStep * context_.SpeedStep * 5 + 1; }

  // True when a recording is open; otherwise tells the user, unless the
  // program itself caused the event.
  bool GuardLoaded(bool userAction = true);

 private:
  // Copies the temporary picture into the snapshot folder under the first
  // free number; the file's path, or why not, when it cannot.
  os::Result<std::string> SaveSnapshot();
  // The stamp index, when it has not come yet waited for behind a progress
  // dialog (the one being built) or built there; nothing when cancelled.
  const recording::StampIndex* StampsNow();
  // The first frame at or after moment: by halving before the index has
  // come, from the index where the stamps do not rise; nothing when the
  // search was cancelled.
  std::optional<recording::SearchResult> FindTime(recording::StampTime moment);
  // The frame asked for has no picture to show: the window says so over the
  // former one.
  void ShowNoPicture();
  // Makes opened the recording open now, as opened from path: the window is
  // told (and that the set was incomplete, when so asked), the bar scaled
  // and frame 0 shown.
  // With all, every frame on the card is shown from the start.
  void UseRecording(recording::RecordingSet opened, const std::string& path, bool announceIncomplete,
                    std::shared_ptr<const recording::AllFrames> all = nullptr);
  // Every frame in the folder of path, surveyed behind the window's
  // progress dialog; null when cancelled, or when there is none (a box
  // then says so).
  std::shared_ptr<const recording::AllFrames> SurveyAllFrames(const std::string& path);
  // A reader of the frames in the numbering shown, through buffer_.
  recording::FrameReader Reader();
  // Makes all the numbering shown (null: the own one), showing frame of it.
  void UseNumbering(std::shared_ptr<const recording::AllFrames> all, std::int32_t frame);
  // Takes all as the numbering of the frames (null: the own one) and drops
  // what was found and marked by frame number before: the stamp index, the
  // activity and its events, the marks (the window told), the frame last
  // shown. The window is not told of the numbering.
  void ResetFrameState(std::shared_ptr<const recording::AllFrames> all);
  // The recording's own number of frame of the numbering shown, if it has
  // one; and the frame shown for an own number (the nearest there is).
  // Bookmarks are kept by the own numbers whichever is shown.
  std::optional<std::int32_t> OwnNumber(std::int32_t shown) const;
  std::int32_t ShownNumber(std::int32_t own) const;
  // Says in the status line when the index just opened is stale: frames
  // after the newest it admits go on from it.
  void NoteStaleIndex();
  // Tells the window where the marked stretch lies now.
  void ShowMarks();
  // The stamp of frame from the stamp index once it has come, else from
  // its header; nothing when it names no real time.
  std::optional<recording::StampTime> StampOfFrame(std::int32_t frame);
  // The frame playback shows after frame, skipping quiet stretches when
  // asked; nothing at the end.
  std::optional<std::int32_t> NextToPlay(std::int32_t frame) const;
  // At the recording's pace: the frame to show now, where next is the one
  // after the frame shown; counts and tells what it passes over.
  std::int32_t DueNow(PaceState& pace, std::int32_t next);
  // When the frame after the one just shown is due, planned from it.
  PacePlan PlanAfter(PaceState& pace, const PacePlan& shown, std::int32_t next) const;
  // Milliseconds to wait until the next frame is due.
  int PaceWaitMs(PaceState& pace);
  void ShowPaceRate();
  bool recordingPace_ = false;
  PaceRate paceRate_;
  PaceReport paceReport_;
  std::uint64_t opens_ = 0;  // recordings opened so far: a new one restarts the pace

  PlayerWindow& window_;
  PlayerContext context_;
  // Where each frame's JPEG data goes, at context_.TempPicturePath.
  os::RewrittenFile tempPicture_;
  recording::RecordingSet recording_;
  std::shared_ptr<const recording::AllFrames> all_;  // while every frame is shown
  // Every slot read of the player goes through it: the frame shown, and
  // the headers a search reads.
  recording::FrameBuffer buffer_{};
  // Set while the program moves the position bar itself, so that the
  // notification it causes is not taken for the user's move.
  bool settingBar_ = false;
  // Whether the picture area shows the frame last asked for.
  bool pictureShown_ = false;
  std::string openedPath_;  // as the recording open now was given
  std::shared_ptr<const recording::StampIndex> stamps_;  // of that recording, once made
  std::shared_ptr<const jobs::StampIndexBuild> stampBuild_;  // of that recording, while made
  ExportMarks marks_;  // on the recording open now
  // The time of day last gone to alone, and the day it was found on.
  std::optional<std::pair<recording::TimeOfDay, std::chrono::sys_days>> timeOfDay_;
  // What the recording starts and ends with, for a box that found no frame.
  std::string RecordingEndsText();
  std::shared_ptr<const jobs::ActivityScan> activity_;  // of the recording open now, once found
  std::optional<jobs::PictureRegion> region_;
  std::vector<jobs::ActivityEvent> events_;  // in region_, in frame order
  jobs::EventJoiner foundSoFar_;  // by the scan still going on, in region_
  // The events N and Shift+N go through: the whole scan's once it has come.
  const std::vector<jobs::ActivityEvent>& KnownEvents() const { return activity_ ? events_ : foundSoFar_.Events(); }
  // Goes to event, one of KnownEvents(), or says there is none that way.
  void GoToEvent(std::vector<jobs::ActivityEvent>::const_iterator event, bool later);
  bool skipQuiet_ = false;
  // Finds events_ again from activity_ and region_.
  void FindEvents();

  // The notes of the recording just opened, from the data folder.
  void LoadNotes();
  // Keeps notes_ for the open recording; false, after saying why in a box
  // (or, for the record of outputs, which must not hold up their own
  // confirmation, in the status line), when not.
  bool SaveNotes(bool inBox = true);
  void GoToBookmark(std::vector<jobs::Bookmark>::const_iterator bookmark, bool later);
  recording::OpenResult opened_ = recording::OpenUnknown;  // what the open recording opened as
  std::optional<jobs::RecordingFiles> files_;  // its files' identity, when it could be read
  jobs::RecordingNotes notes_;
  std::string notesProblem_;  // why its notes could not be read, else ""
  std::string notesDir_;      // as SetNotesFolder gave it
  std::optional<jobs::NotesStore> NotesStoreNow() const;

  // Draws frame averaged and adjusted; false when it gives no picture.
  bool ShowAdjusted(std::int32_t frame);
  // The shown frame again, as the adjustments are now, and the line over it.
  void AdjustmentsChanged();
  // A new averager over the recording open now, in the numbering shown.
  void RenewAverager();
  imaging::Adjustments adjust_;
  int averageCount_ = 1;
  // The averager reads through a buffer of its own, never the display's.
  recording::FrameBuffer averageBuffer_{};
  recording::FrameReader averageReader_{recording_, averageBuffer_};
  std::unique_ptr<jobs::FrameAverager> averager_;  // of the recording open now
  imaging::RgbImage adjusted_;                     // the picture drawn last, kept to reuse its buffer
};

}  // namespace kesto::player
