// Moving by recording time: to a date and time, and a minute either way.
#include <algorithm>
#include <chrono>
#include <vector>

#include "player/player.h"
#include "player/texts.h"
#include "recording/frame_reader.h"
#include "jobs/stamp_index_job.h"

namespace kesto::player {

std::optional<recording::StampTime> Player::CurrentStamp() {
  if (context_.State != StateLoaded) return std::nullopt;
  recording::FrameReader reader = Reader();
  return reader.ReadHeader(context_.CurrentFrame).When;
}

void Player::UseStampIndex(std::shared_ptr<const recording::StampIndex> index, const std::string& path,
                           const recording::AllFrames* numbering) {
  if (index != nullptr && path == openedPath_ && context_.State == StateLoaded && numbering == all_.get()) {
    stamps_ = std::move(index);
  }
}

void Player::ExpectStampIndex(std::shared_ptr<const jobs::StampIndexBuild> build, const std::string& path) {
  if (path == openedPath_ && context_.State == StateLoaded) stampBuild_ = std::move(build);
}

const recording::StampIndex* Player::StampsNow() {
  if (stamps_ != nullptr) return stamps_.get();
  const std::string path = openedPath_;
  std::shared_ptr<const recording::StampIndex> built;
  if (const auto build = stampBuild_) {
    // The one being built already: reading every header again beside it
    // would only halve the speed of both.
    window_.RunBeside(texts::StampIndexTitleText,
                      [&built, build](const jobs::JobControl& control) { built = build->Wait(control); });
    UseStampIndex(built, path, all_.get());
    // Cancelled by the user, or come: either way no second reading.
    if (stamps_ != nullptr || !build->Finished()) return stamps_.get();
    // That build stopped without an index: this search reads its own.
    if (stampBuild_ == build) stampBuild_ = nullptr;
  }
  // Read through handles of its own: the window's thread goes on showing
  // frames through the player's meanwhile.
  window_.RunBeside(texts::StampIndexTitleText, [&built, path, all = all_](const jobs::JobControl& control) {
    recording::ReadableRecording recording;
    // In the numbering shown.
    if (all != nullptr) {
      recording.OpenAllFrames(path, all);
    } else if (recording.Open(path) == recording::OpenUnknown) {
      return;
    }
    if (auto index = jobs::BuildStampIndex(recording, control)) {
      built = std::make_shared<recording::StampIndex>(std::move(*index));
    }
  });
  UseStampIndex(std::move(built), path, all_.get());
  return stamps_.get();
}

std::optional<recording::SearchResult> Player::FindTime(recording::StampTime moment) {
  if (stamps_ == nullptr) {
    std::optional<recording::SearchResult> halved;
    const std::string path = openedPath_;
    window_.RunBeside(texts::TimeSearchTitleText, [&halved, path, moment, all = all_](const jobs::JobControl& control) {
      recording::ReadableRecording recording;
      if (all != nullptr) {
        recording.OpenAllFrames(path, all);
      } else if (recording.Open(path) == recording::OpenUnknown) {
        return;
      }
      halved = jobs::HalveToTime(recording, moment, control);
    });
    if (!halved) return std::nullopt;
    if (!halved->FellBack) return halved;
  }
  const recording::StampIndex* stamps = StampsNow();
  if (stamps == nullptr) return std::nullopt;
  return recording::SearchResult{stamps->FirstAtOrAfter(moment), false};
}

bool Player::GoToTime(recording::StampTime moment) {
  if (!GuardLoaded()) return false;
  const auto found = FindTime(moment);
  if (!found || !found->Frame) return false;
  GoToFrame(*found->Frame);
  return true;
}

std::string Player::RecordingEndsText() {
  recording::StampEnds ends;
  if (stamps_ != nullptr) {
    ends = stamps_->Ends();
  } else {
    // Before the index: the first stamp from the start, the last from the
    // end, a few headers read.
    recording::FrameReader reader = Reader();
    ends = recording::FindStampEnds(TotalFrames(),
                                    [&reader](std::int32_t frame) { return reader.ReadHeader(frame).When; });
  }
  return ends.First ? std::string(texts::RecordingStartsText) + recording::TimeText(*ends.First) + "\n" +
                          texts::RecordingEndsText + recording::TimeText(*ends.Last)
                    : texts::NoStampsText;
}

void Player::GoToGivenTime(recording::StampTime moment) {
  if (!GuardLoaded()) return;
  const auto found = FindTime(moment);
  // Cancelled: that needs no answer.
  if (!found) return;
  if (found->Frame) {
    GoToFrame(*found->Frame);
    return;
  }
  window_.ShowMessage(texts::NoFrameAtTimeText, MessageIcon::None, RecordingEndsText());
}

void Player::GoToTimeOfDay(recording::TimeOfDay time) {
  if (!GuardLoaded()) return;
  const recording::StampIndex* stamps = StampsNow();
  if (stamps == nullptr) return;
  std::vector<recording::StampIndex::Day> days;
  for (const auto& day : stamps->Days()) {
    const recording::StampTime from = day.Date + time.Start;
    if (day.Earliest <= from + time.Length - std::chrono::seconds(1) && day.Latest >= from) days.push_back(day);
  }
  if (days.empty()) {
    window_.ShowMessage(texts::NoDayAtTimeText, MessageIcon::None, RecordingEndsText());
    return;
  }
  // The same time again: the next day that has it, round to the first.
  auto chosen = days.begin();
  if (timeOfDay_ && timeOfDay_->first == time) {
    chosen = std::find_if(days.begin(), days.end(), [this](const auto& day) { return day.Date > timeOfDay_->second; });
    if (chosen == days.end()) chosen = days.begin();
  }
  const auto frame = stamps->FirstAtOrAfter(std::max(chosen->Date + time.Start, chosen->Earliest));
  if (!frame) return;
  timeOfDay_ = {time, chosen->Date};
  GoToFrame(*frame);
  const auto shown = stamps->StampOf(*frame);
  window_.ShowStatus(texts::Filled(texts::TimeOfDayDayText,
                                   {shown ? recording::TimeText(*shown) : texts::NoTimeText,
                                    std::to_string(chosen - days.begin() + 1), std::to_string(days.size())}));
}

// With direction -1, a frame stamped 10:00:30 leads to the first one at or after 09:59:30. When no
// such frame exists, nothing moves and no message appears.
void Player::StepMinute(int direction) {
  if (!GuardLoaded()) return;
  const auto stamp = CurrentStamp();
  if (!stamp) return;
  GoToTime(*stamp + std::chrono::seconds(60 * direction));
}

}  // namespace kesto::player
