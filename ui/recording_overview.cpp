// The recording overview: stamps read, activity found and scored for the
// region, damaged frames placed, the hover picture.
#include "ui/recording_overview.h"

#include <algorithm>
#include <mutex>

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

// The player's stretches as the timeline draws them.
std::vector<desktop::TimelineStretch> Spans(const std::vector<player::Stretch>& stretches) {
  std::vector<desktop::TimelineStretch> spans;
  for (const player::Stretch& stretch : stretches) {
    spans.push_back({stretch.From, stretch.To, stretch.LastFrame - stretch.FirstFrame + 1});
  }
  return spans;
}

}  // namespace

// What the stamp job's thread hands the window's: the stamps read and not
// yet shown. Shared, so that a job let go of may go on writing.
struct RecordingOverview::StampFeed {
  std::mutex Lock;
  std::vector<jobs::StampChunk> Chunks;
};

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
  // The scan of the recording before stops; this one's is heard from now.
  activityRunner_->Stop();
  HearActivity(path);
  ReadStamps(path);
}

void RecordingOverview::NumberingChanged(const std::string& path) {
  const auto shown = player_.SharedAllFrames();
  if (stampsNumbering_ == shown && scannedNumbering_ == shown) return;
  // Everything found by frame number is found again in the numbering shown.
  Start(path);
}

void RecordingOverview::Stop() { activityRunner_->Stop(); }

// The scan waits for the stamps: it is to come.
bool RecordingOverview::ScanningActivity() const { return readingStamps_ || activityRunner_->Running(); }

void RecordingOverview::ReadStamps(const std::string& path) {
  if (stampJob_ != nullptr) stampJob_->Release();
  readingStamps_ = true;
  stampsSoFar_.clear();
  // The index is the job's own until it is done, so that the job may end
  // on its own when another recording opens first; a search that needs it
  // meanwhile waits for this build.
  auto build = std::make_shared<jobs::StampIndexBuild>();
  auto feed = std::make_shared<StampFeed>();
  stampFeed_ = feed;
  stampsNumbering_ = player_.SharedAllFrames();
  player_.ExpectStampIndex(build, path);
  stampJob_ = new JobThread(
      [build, feed, path, all = stampsNumbering_](const jobs::JobControl& control) {
        std::shared_ptr<const recording::StampIndex> made;
        recording::ReadableRecording recording;
        // In the numbering shown.
        const bool opened = all != nullptr ? (recording.OpenAllFrames(path, all), true)
                                           : recording.Open(path) != recording::OpenUnknown;
        if (opened) {
          const jobs::JobControl told{[&control, &build](std::int64_t done, std::int64_t total) {
                                        control.Report(done, total);
                                        // A waiting search shows it coarsely.
                                        if (done % 1024 == 0 || done == total) build->Report(done, total);
                                      },
                                      control.Cancel};
          const auto chunk = [&feed](jobs::StampChunk read) {
            const std::lock_guard hold(feed->Lock);
            feed->Chunks.push_back(std::move(read));
          };
          if (auto index = jobs::BuildStampIndex(recording, told, chunk)) {
            made = std::make_shared<const recording::StampIndex>(std::move(*index));
          }
        }
        build->Finish(made);
      },
      this);
  connect(stampJob_, &JobThread::progressed, &stampNote_, [this](int permille) {
    stampNote_.setText(U(StampIndexProgressText).arg(permille / 10));
    ShowStampsSoFar();
  });
  connect(stampJob_, &JobThread::done, this, [this, build, path, all = stampsNumbering_] {
    readingStamps_ = false;
    stampNote_.clear();
    stampFeed_ = nullptr;
    stampsSoFar_.clear();
    player_.UseStampIndex(build->Wait({}), path, all.get());
    ShowStretches();
    // The headers are read: the scan has the disk to itself.
    scanRegion_ = player_.Region();
    scannedNumbering_ = all;
    activityRunner_->Start(path, scanRegion_, scannedNumbering_);
  });
}

void RecordingOverview::ShowStampsSoFar() {
  if (stampFeed_ == nullptr) return;
  std::vector<jobs::StampChunk> chunks;
  {
    const std::lock_guard hold(stampFeed_->Lock);
    chunks.swap(stampFeed_->Chunks);
  }
  if (chunks.empty()) return;
  for (const jobs::StampChunk& chunk : chunks) {
    for (std::size_t n = 0; n < chunk.Stamps.size(); ++n) {
      player::Player::AddToStretches(stampsSoFar_, chunk.First + static_cast<std::int32_t>(n), chunk.Stamps[n]);
    }
  }
  timeline_.SetStretches(Spans(stampsSoFar_), player::Player::StretchGapSeconds);
}

void RecordingOverview::HearActivity(const std::string& path) {
  activityRunner_->disconnect(this);
  // N and Shift+N answer from what the scan has found so far, for the
  // region it began with.
  connect(activityRunner_, &ActivityRunner::scored, this, [this, path](const std::vector<jobs::FrameScore>& scores) {
    player_.AddScannedScores(scores, scanRegion_, path, scannedNumbering_.get());
    ActivityScored(scores);
  });
  connect(activityRunner_, &ActivityRunner::finished, this, [this, path](std::shared_ptr<const jobs::ActivityScan> scan) {
    if (scan != nullptr) player_.UseActivity(scan, path, scannedNumbering_.get());
    ActivityFound(std::move(scan), path);
  });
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
  // The scores came for the region of the moment the scan began and are
  // drawn as they came: scored again only for a region drawn since, as
  // scoring a full card's frames again holds the window up.
  if (player_.Region() != scanRegion_) Rescore();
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
  timeline_.SetStretches(Spans(player_.RecordedStretches()), player::Player::StretchGapSeconds);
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
