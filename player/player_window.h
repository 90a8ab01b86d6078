// What the player needs from its main window. The real window binds these to
// Qt controls; tests use a fake.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "jobs/job_control.h"
#include "jobs/recording_notes.h"
#include "imaging/jpeg_picture.h"
#include "imaging/rgb_image.h"
#include "jobs/activity.h"
#include "recording/all_frames.h"
#include "recording/stamp_time.h"

namespace kesto::player {

enum class MessageIcon { None, Error };

// The stretch I and O mark for export, as export takes it: its first and
// last frame as position bar steps, and their stamps where the frames have
// a readable one.
struct MarkedBounds {
  int FirstStep = 0;
  int LastStep = 0;
  std::optional<recording::StampTime> From;
  std::optional<recording::StampTime> To;
};
enum class CaptionColour { Navy, Red };

class PlayerWindow {
 public:
  virtual ~PlayerWindow() = default;

  // Frame information beside the picture.
  virtual void SetFrameNumberText(const std::string& text) = 0;
  virtual void SetDateText(const std::string& text) = 0;
  virtual void SetTimeText(const std::string& text) = 0;
  // A frame was asked to be shown, with its stamp when its header names a
  // real time: the timeline's cursor follows it. Called for every frame
  // shown, so it must be cheap.
  virtual void FrameShown(std::optional<recording::StampTime> /*when*/) {}

  // Loads the JPEG the frame display has just written to the temporary
  // picture into the off-screen picture (header only), from the bytes it
  // still holds, which spares reading the file back for every frame; false
  // keeps the former picture.
  virtual bool LoadPicture(std::span<const std::uint8_t> jpeg) = 0;
  // Decodes the off-screen picture and draws it stretched into the 352 x 288
  // picture area; a draw that fails keeps what the area showed. What the
  // decoder said goes into the frame's verdict.
  virtual imaging::DrawResult DrawPicture() = 0;
  // The frame asked for cannot be shown: the picture area dims the picture
  // it shows to at most half its brightness and writes text centred on it,
  // until the next picture is drawn.
  virtual void ShowPictureUnavailable(const std::string& text) = 0;
  // Draws picture, the frame averaged and adjusted, into the picture area in
  // place of the decoded JPEG, through the area's zoom, until the next
  // DrawPicture.
  virtual void DrawAdjusted(const imaging::RgbImage& picture) = 0;
  // The short line over the picture saying which adjustments are on; empty
  // hides it.
  virtual void SetAdjustedText(const std::string& /*text*/) {}
  // The part of the frame the picture area shows, in the frame's own
  // pixels; none while it shows the whole frame.
  virtual std::optional<jobs::PictureRegion> VisiblePart() const { return std::nullopt; }

  // Position bar. Setting a different position or a maximum that clamps it
  // notifies the player's BarChange.
  virtual int BarWidth() const = 0;
  virtual void SetBarMaximum(int maximum) = 0;
  virtual int BarPosition() const = 0;
  virtual void SetBarPosition(int position) = 0;

  virtual int SpeedBarMaximum() const = 0;
  virtual int SpeedBarPosition() const = 0;

  virtual void SetLastFrameText(const std::string& text) = 0;

  // The marked stretch changed: set with I or O, or none once opening
  // another recording cleared the marks. The bar and the timeline shade it.
  virtual void MarksChanged(const std::optional<MarkedBounds>& /*marked*/) {}

  // Jump box: setting a different text notifies the player's Jump.
  virtual void SetJumpText(const std::string& text) = 0;
  // The box's number, when its filled places form one run ending at the last.
  virtual std::optional<int> JumpNumber() const = 0;

  virtual std::string PlayCaption() const = 0;
  virtual void SetPlayCaption(const std::string& caption, CaptionColour colour) = 0;

  // A modal box owned by the main window under its title; details, when
  // given, name the file concerned and why.
  virtual void ShowMessage(const std::string& text, MessageIcon icon, const std::string& details) = 0;
  void ShowMessage(const std::string& text, MessageIcon icon) { ShowMessage(text, icon, {}); }
  // The same box asking a question of the details, with Yes and No; true
  // for Yes.
  virtual bool AskQuestion(const std::string& text, const std::string& details) = 0;

  // The open dialog; nothing when cancelled.
  virtual std::optional<std::string> AskRecordingPath() = 0;

  // Waits ms milliseconds while the window's events are dispatched.
  virtual void PumpWait(int ms) = 0;
  // Microseconds on the clock PumpWait waits by (monotonic, any origin).
  virtual std::int64_t NowUs() const = 0;
  // The rate of playback at the recording's pace, beside the speed bar
  // ("×4"); empty while playback goes at the speed bar's pace.
  virtual void SetPaceRateText(const std::string& text) = 0;

  // Runs work on a worker thread behind a progress dialog titled label,
  // whose cancel asks it to stop; the window's events go on meanwhile, and
  // the call returns once work has. work must not touch the player.
  virtual void RunBeside(const std::string& label, const std::function<void(const jobs::JobControl&)>& work) = 0;

  // Shows a folder in the system's file browser; false when no browser
  // took it.
  virtual bool OpenFolderInBrowser(const std::string& folder) = 0;
  // A recording opened from path (whole or as a single file); the window
  // may remember where recordings come from.
  virtual void RecordingOpened(const std::string& /*path*/) {}
  // The numbering shown changed: all is every frame on the card, null the
  // recording's own (also after an Open).
  virtual void NumberingChanged(const recording::AllFrames* /*all*/) {}
  // The frame just shown lies outside the recording's own numbering.
  virtual void FrameOutsideIndex(bool /*outside*/) {}

  // A short note in the status line under the timeline, such as what a key
  // found or did not find; it stays until the next note, or a few seconds,
  // and an empty text clears it.
  virtual void ShowStatus(const std::string& text) = 0;
  // Whether the activity scan of the recording just opened still goes on.
  virtual bool ScanningActivity() const { return false; }

  // Asks for a bookmark's note in a small box titled title, prompt above
  // its line, initial in it: Enter keeps what is typed, Escape drops it
  // (nothing).
  virtual std::optional<std::string> AskNote(const std::string& /*prompt*/, const std::string& /*initial*/) {
    return std::nullopt;
  }
  // The open recording's bookmarks changed (added, edited, removed, or
  // another recording opened): the timeline marks them, the event list
  // lists them.
  virtual void BookmarksChanged(const std::vector<jobs::Bookmark>& /*bookmarks*/) {}

  // Brings up the zoom window showing the JPEG file at path, enlarged;
  // a picture that does not load leaves it as it was. When the frame shown
  // has no picture (shown false), the zoom window dims what it shows and
  // writes unavailableText on it instead.
  virtual void ShowZoom(const std::string& path, bool shown, const std::string& unavailableText) = 0;
};

}  // namespace kesto::player
