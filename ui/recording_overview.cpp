// The recording overview: stamps read, activity found and scored for the
// region, damaged frames placed, the hover picture.
#include "ui/recording_overview.h"

#include <algorithm>

#include "desktop/qt_text.h"
#include "imaging/jpeg_picture.h"
#include "jobs/stamp_index_job.h"
#include "player/texts.h"
#include "recording/recording_set.h"
#include "ui/activity_runner.h"
#include "ui/job_runner.h"

namespace kesto::ui {

using namespace player::texts;
using desktop::Q;
using desktop::U;

namespace {

// The hover picture beside the timeline.
constexpr int HoverPictureWidth = 160;
constexpr int HoverPictureHeight = 120;

}  // namespace

RecordingOverview::RecordingOverview(desktop::Timeline& timeline, QLabel& stampNote, player::Player& player,
                                     QObject* parent)
    : QObject(parent),
      timeline_(timeline),
      stampNote_(stampNote),
      player_(player),
      activityRunner_(new ActivityRunner(this)) {}

void RecordingOverview::Start(const std::string& path) {
  timeline_.SetStretches({});
  timeline_.SetDamaged({});
  activity_.clear();
  activityPeak_ = 0;
  timeline_.SetActivity({});
  ReadStamps(path);
  FindActivity(path);
}

void RecordingOverview::NumberingChanged(const std::string& path) {
  if (stampsNumbering_ != player_.SharedAllFrames()) {
    timeline_.SetStretches({});
    ReadStamps(path);
  }
  if (scannedNumbering_ != player_.SharedAllFrames()) {
    activity_.clear();
    activityPeak_ = 0;
    timeline_.SetActivity({});
    timeline_.SetDamaged({});
    FindActivity(path);
  }
}

void RecordingOverview::Stop() { activityRunner_->Stop(); }

bool RecordingOverview::ScanningActivity() const { return activityRunner_->Running(); }

void RecordingOverview::ReadStamps(const std::string& path) {
  if (stampJob_ != nullptr) stampJob_->Release();
  readingStamps_ = true;
  // The index is the job's own until it is done, so that the job may end
  // on its own when another recording opens first.
  auto built = std::make_shared<std::shared_ptr<const recording::StampIndex>>();
  stampsNumbering_ = player_.SharedAllFrames();
  stampJob_ = new JobThread(
      [built, path, all = stampsNumbering_](const jobs::JobControl& control) {
        recording::ReadableRecording recording;
        if (all != nullptr) {
          recording.OpenAllFrames(path, all);
        } else if (recording.Open(path) == recording::OpenUnknown) {
          return;
        }
        if (auto index = jobs::BuildStampIndex(recording, control)) {
          *built = std::make_shared<const recording::StampIndex>(std::move(*index));
        }
      },
      this);
  connect(stampJob_, &JobThread::progressed, &stampNote_,
          [this](int permille) { stampNote_.setText(U(StampIndexProgressText).arg(permille / 10)); });
  connect(stampJob_, &JobThread::done, this, [this, built, path, all = stampsNumbering_] {
    readingStamps_ = false;
    stampNote_.clear();
    player_.UseStampIndex(*built, path, all.get());
    ShowStretches();
  });
}

void RecordingOverview::FindActivity(const std::string& path) {
  activityRunner_->disconnect(this);
  // N and Shift+N answer from what the scan has found so far, for the
  // region it began with.
  connect(activityRunner_, &ActivityRunner::scored, this,
          [this, path, region = player_.Region(), all = player_.SharedAllFrames()](
              const std::vector<jobs::FrameScore>& scores) {
            player_.AddScannedScores(scores, region, path, all.get());
            ActivityScored(scores);
          });
  connect(activityRunner_, &ActivityRunner::finished, this,
          [this, path, all = player_.SharedAllFrames()](std::shared_ptr<const jobs::ActivityScan> scan) {
            if (scan != nullptr) player_.UseActivity(scan, path, all.get());
            ActivityFound(std::move(scan), path);
          });
  scannedNumbering_ = player_.SharedAllFrames();
  activityRunner_->Start(path, player_.Region(), scannedNumbering_);
}

void RecordingOverview::ActivityScored(const std::vector<jobs::FrameScore>& scores) {
  for (const jobs::FrameScore& score : scores) {
    AddActivity(score);
  }
  ShowActivity();
}

void RecordingOverview::ActivityFound(std::shared_ptr<const jobs::ActivityScan> scan, const std::string& path) {
  if (scan == nullptr) return;
  // The scan read every slot's stamp: when the stamp index has not come
  // yet, it is the scan's, and the second pass stops.
  if (readingStamps_ && stampsNumbering_ == scannedNumbering_) {
    if (auto index = scan->StampsOfRecording(player_.TotalFrames())) {
      stampJob_->Release();
      stampJob_ = nullptr;
      readingStamps_ = false;
      stampNote_.clear();
      player_.UseStampIndex(std::make_shared<const recording::StampIndex>(std::move(*index)), path,
                            scannedNumbering_.get());
      ShowStretches();
    }
  }
  // The scores came for the region of the moment the scan began.
  Rescore();
  // Frames the scan could not compare, placed at the stamp of the last
  // frame before them that has one when they have none of their own.
  std::vector<desktop::TimelineTime> damaged;
  std::optional<recording::StampTime> last;
  const jobs::ActivityTrack& track = scan->Track;
  for (std::int32_t i = 0; i < track.Size(); ++i) {
    if (const auto when = track.StampOf(i)) last = when;
    if (track.StateOf(i) == jobs::FrameActivity::Skipped && last) damaged.push_back(*last);
  }
  timeline_.SetDamaged(std::move(damaged));
}

void RecordingOverview::ShowStretches() {
  std::vector<desktop::TimelineStretch> spans;
  for (const player::Stretch& stretch : player_.RecordedStretches()) {
    spans.push_back({stretch.From, stretch.To, stretch.LastFrame - stretch.FirstFrame + 1});
  }
  timeline_.SetStretches(std::move(spans), player::Player::StretchGapSeconds);
}

void RecordingOverview::AddActivity(const jobs::FrameScore& score) {
  // The frames that make events, as N finds them; a lone changed cell is noise.
  if (!score.Active || !score.When) return;
  activity_.push_back({*score.When, *score.When, score.Score});
  activityPeak_ = std::max(activityPeak_, score.Score);
}

void RecordingOverview::ShowActivity() {
  // A thing a tenth of the picture's size changes a few hundredths of its
  // cells: the bars are drawn against the largest change found so far.
  std::vector<desktop::TimelineActivity> shown = activity_;
  for (desktop::TimelineActivity& a : shown) a.Strength = activityPeak_ > 0 ? a.Strength / activityPeak_ : 0;
  timeline_.SetActivity(std::move(shown));
}

void RecordingOverview::Rescore() {
  const jobs::ActivityScan* scan = player_.Activity();
  if (scan == nullptr || !scan->Track.Grid()) return;
  activity_.clear();
  activityPeak_ = 0;
  for (const jobs::FrameScore& score : jobs::ScoresIn(scan->Track, player_.Region())) AddActivity(score);
  ShowActivity();
}

void RecordingOverview::Hover(desktop::TimelineTime when) {
  // Before the stamp index has come a hover tells the time alone: it never
  // waits for the index.
  QImage picture;
  QString text = Q(player::WindowTimeText(when));
  if (player_.HasStampIndex()) {
    if (const auto frame = player_.FrameNearTime(when)) {
      if (const auto jpeg = player_.FrameJpeg(*frame)) {
        imaging::JpegPicture small;
        picture = QImage(HoverPictureWidth, HoverPictureHeight, QImage::Format_RGB32);
        const imaging::RgbView view{picture.bits(), picture.width(), picture.height(),
                                    static_cast<int>(picture.bytesPerLine()), imaging::PixelLayout::Rgb32};
        if (!small.LoadBytes(jpeg->data(), jpeg->size()) || !small.Draw(view).ok) picture = QImage();
      }
    }
  }
  timeline_.ShowHoverPicture(picture, text);
}

}  // namespace kesto::ui
