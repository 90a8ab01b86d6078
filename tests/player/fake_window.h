// A stand-in for the main window that behaves like its controls where the
// player depends on it: the position bar and the jump box notify the player
// when the program changes them, PumpWait advances a virtual clock and runs
// whatever a test scheduled for that moment.
#pragma once

#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
#include <jerror.h>

#include "player/player.h"
#include "player/texts.h"

namespace kesto::player::testing {

struct Message {
  std::string Text;
  MessageIcon Icon;
  std::string Details;
  bool Question = false;  // asked with Yes and No
};

class FakeWindow : public PlayerWindow {
 public:
  Player* player = nullptr;  // receives the controls' notifications

  std::string frameNumberText = texts::NoFrameText;
  std::string dateText = texts::NoDateText;
  std::string timeText = texts::NoTimeText;
  std::string lastFrameText = "0";
  std::string loadedPicture;  // the off-screen picture
  std::string shownPicture;   // what the picture area shows
  // Written over the dimmed picture area while the frame asked for has no
  // picture; empty while a picture is shown.
  std::string unavailableText;
  int loads = 0;
  int draws = 0;
  int drawMs = 0;  // the virtual clock's advance for every draw: a slow machine

  int barWidth = 369;
  int barMaximum = 20;
  int barPosition = 0;
  std::vector<int> barAtDraws;  // where the bar stood as each picture was drawn
  int barNotifications = 0;
  int speedMaximum = 10;
  int speedPosition = 5;
  std::string jumpText = texts::JumpStartText;
  std::string playCaption = texts::MainText(texts::TextKey::PlayText);
  CaptionColour playColour = CaptionColour::Navy;

  std::vector<Message> messages;
  // Runs while a message box is open (its nested event loop).
  std::function<void()> onMessage;
  bool answerYes = false;  // what questions are answered
  std::optional<std::string> nextDialogPath;
  std::vector<std::string> openedFolders;
  bool browserShows = true;
  std::vector<std::string> zoomed;
  std::vector<std::string> besideRuns;  // the labels of the work run beside the window
  std::atomic<bool> cancelBeside{false};

  std::vector<std::optional<std::string>> noteAnswers;
  std::vector<std::string> notePrompts, noteInitials;
  std::vector<jobs::Bookmark> bookmarks;  // as last told
  std::vector<std::string> statuses;  // every note of the status line, in order
  bool scanning = false;               // the activity scan still goes on

  std::int64_t clockMs = 0;
  std::vector<int> waits;
  // Called at the start of every wait, with the wait's index.
  std::function<void(std::size_t)> onWait;

  void SetFrameNumberText(const std::string& text) override { frameNumberText = text; }
  void SetDateText(const std::string& text) override { dateText = text; }
  void SetTimeText(const std::string& text) override { timeText = text; }

  bool LoadPicture(std::span<const std::uint8_t> jpeg) override {
    ++loads;
    const std::string bytes(jpeg.begin(), jpeg.end());
    // Like a JPEG header parse: the data must at least start like a JPEG.
    if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xD8") != 0) return false;
    loadedPicture = bytes;
    return true;
  }

  // Pictures marked UNDECODABLE fail like a fatal decoder error; pictures
  // marked TRUNCATED draw with the warning of data ending early.
  imaging::DrawResult DrawPicture() override {
    ++draws;
    barAtDraws.push_back(barPosition);
    clockMs += drawMs;
    imaging::DrawResult result;
    if (loadedPicture.empty() || loadedPicture.find("UNDECODABLE") != std::string::npos) {
      result.errorCode = loadedPicture.empty() ? 0 : FatalCode;
      return result;
    }
    result.ok = true;
    if (loadedPicture.find("TRUNCATED") != std::string::npos) {
      result.warnings = 1;
      result.firstWarning = EndsEarlyCode;
    }
    shownPicture = loadedPicture;
    unavailableText.clear();
    return result;
  }
  void ShowPictureUnavailable(const std::string& text) override { unavailableText = text; }
  // The frame's picture as the player averaged and adjusted it, last drawn.
  imaging::RgbImage adjustedPicture;
  int adjustedDraws = 0;
  std::string adjustedText;  // the line over the picture
  std::optional<jobs::PictureRegion> visiblePart;  // what the picture area shows; none for all
  void DrawAdjusted(const imaging::RgbImage& picture) override {
    ++adjustedDraws;
    adjustedPicture = picture;
    shownPicture = loadedPicture;
    unavailableText.clear();
  }
  void SetAdjustedText(const std::string& text) override { adjustedText = text; }
  std::optional<jobs::PictureRegion> VisiblePart() const override { return visiblePart; }
  // libjpeg's codes for "Unsupported marker type" and "Premature end of JPEG file".
  static constexpr int FatalCode = JERR_UNKNOWN_MARKER;
  static constexpr int EndsEarlyCode = JWRN_JPEG_EOF;

  int BarWidth() const override { return barWidth; }
  void SetBarMaximum(int maximum) override {
    barMaximum = maximum;
    if (barPosition > maximum) MoveBar(maximum);
  }
  int BarPosition() const override { return barPosition; }
  void SetBarPosition(int position) override {
    if (position != barPosition) MoveBar(position);
  }
  // A user's action: one notification per step, moved or not.
  void UserBarStep(int position) {
    barPosition = std::max(0, std::min(position, barMaximum));
    Notify();
  }

  int SpeedBarMaximum() const override { return speedMaximum; }
  int SpeedBarPosition() const override { return speedPosition; }

  void SetLastFrameText(const std::string& text) override { lastFrameText = text; }
  // Every marked stretch the window was told of, in order.
  std::vector<std::optional<MarkedBounds>> marksShown;
  void MarksChanged(const std::optional<MarkedBounds>& marked) override { marksShown.push_back(marked); }

  void SetJumpText(const std::string& text) override {
    // The box shows seven places and fills a shorter number from the right.
    std::string shown = text.size() < 7 ? std::string(7 - text.size(), '_') + text : text;
    if (shown == jumpText) return;
    jumpText = shown;
    if (player) player->Jump();
  }
  void UserTypesJump(const std::string& text) {
    jumpText = text;
    if (player) player->Jump();
  }
  std::optional<int> JumpNumber() const override {
    const auto first = jumpText.find_first_not_of('_');
    if (first == std::string::npos) return std::nullopt;
    const std::string run = jumpText.substr(first);
    if (run.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoi(run);
  }

  std::string PlayCaption() const override { return playCaption; }
  void SetPlayCaption(const std::string& caption, CaptionColour colour) override {
    playCaption = caption;
    playColour = colour;
  }

  using PlayerWindow::ShowMessage;
  void ShowMessage(const std::string& text, MessageIcon icon, const std::string& details) override {
    messages.push_back({text, icon, details});
    if (onMessage) onMessage();
  }
  bool AskQuestion(const std::string& text, const std::string& details) override {
    messages.push_back({text, MessageIcon::Error, details, true});
    if (onMessage) onMessage();
    return answerYes;
  }
  std::optional<std::string> AskRecordingPath() override { return nextDialogPath; }

  void PumpWait(int ms) override {
    const std::size_t index = waits.size();
    waits.push_back(ms);
    if (onWait) onWait(index);
    clockMs += ms;
  }
  std::int64_t NowUs() const override { return clockMs * 1000; }
  std::string paceRateText;  // beside the speed bar
  void SetPaceRateText(const std::string& text) override { paceRateText = text; }

  // browserShows false stands for a system without a file browser.
  bool OpenFolderInBrowser(const std::string& folder) override {
    openedFolders.push_back(folder);
    return browserShows;
  }
  // Runs the work at once, as if its dialog came and went; cancelBeside
  // stands for the dialog's cancel button.
  void RunBeside(const std::string& label, const std::function<void(const jobs::JobControl&)>& work) override {
    besideRuns.push_back(label);
    jobs::JobControl control;
    control.Cancel = &cancelBeside;
    work(control);
  }
  void ShowStatus(const std::string& text) override { statuses.push_back(text); }
  // The numbering shown (true: every frame on the card), and whether the
  // frame shown lies outside the own numbering.
  void NumberingChanged(const recording::AllFrames* all) override { allFrames = all != nullptr; }
  void FrameOutsideIndex(bool outside) override { outsideIndex = outside; }
  bool allFrames = false;
  bool outsideIndex = false;
  // The note box: each answer in turn, nothing (Escape) once none is left.
  std::optional<std::string> AskNote(const std::string& prompt, const std::string& initial) override {
    notePrompts.push_back(prompt);
    noteInitials.push_back(initial);
    if (noteAnswers.empty()) return std::nullopt;
    auto answer = noteAnswers.front();
    noteAnswers.erase(noteAnswers.begin());
    return answer;
  }
  void BookmarksChanged(const std::vector<jobs::Bookmark>& now) override { bookmarks = now; }
  bool ScanningActivity() const override { return scanning; }
  void ShowZoom(const std::string& path, bool shown, const std::string& text) override {
    zoomed.push_back(shown ? path : "(" + text + ")");
  }

 private:
  void MoveBar(int position) {
    barPosition = position;
    Notify();
  }
  void Notify() {
    ++barNotifications;
    if (player) player->BarChange();
  }
};

}  // namespace kesto::player::testing
