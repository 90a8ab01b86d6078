#include "ui/activity_runner.h"

#include <algorithm>
#include <mutex>

#include "jobs/activity_cache.h"
#include "os/processors.h"
#include "os/thread_priority.h"
#include "ui/job_runner.h"

namespace kesto::ui {

// What the scan's thread hands the window's: scores not yet taken, and the
// scan once it is over. Shared, so that a scan let go of may go on writing.
struct ActivityRunner::Feed {
  std::mutex Lock;
  std::vector<jobs::FrameScore> Scores;
  std::shared_ptr<const jobs::ActivityScan> Scan;

  void Add(const jobs::FrameScore& score) {
    const std::lock_guard hold(Lock);
    Scores.push_back(score);
  }
};

ActivityRunner::ActivityRunner(QObject* parent) : QObject(parent) {
  batch_.setInterval(BatchMs);
  connect(&batch_, &QTimer::timeout, this, &ActivityRunner::Drain);
}

ActivityRunner::~ActivityRunner() { Stop(); }

void ActivityRunner::Start(const std::string& path, std::optional<jobs::PictureRegion> region,
                           std::shared_ptr<const recording::AllFrames> all) {
  Stop();
  auto feed = std::make_shared<Feed>();
  feed_ = feed;
  job_ = new JobThread(
      [feed, path, region, all](const jobs::JobControl& control) {
        // The window's picture comes first: this thread, and the scan's.
        os::RunThisThreadInBackground();
        recording::ReadableRecording recording;
        if (all != nullptr) {
          recording.OpenAllFrames(path, all);
        } else if (recording.Open(path) == recording::OpenUnknown) {
          return;
        }
        if (recording.TotalFrames() <= 0) return;
        const auto cache = jobs::ActivityCache::OfUser();
        // The files as they are before the scan, read once: what is kept is
        // keyed on what was scanned.
        const auto files = cache ? jobs::ActivityCache::FilesOf(recording) : std::nullopt;
        if (files) {
          if (auto kept = cache->Load(*files, {0, recording.TotalFrames() - 1})) {
            std::vector<jobs::FrameScore> scores = jobs::ScoresIn(kept->Track, region);
            const std::lock_guard hold(feed->Lock);
            feed->Scores = std::move(scores);
            feed->Scan = std::make_shared<const jobs::ActivityScan>(std::move(*kept));
            return;
          }
        }
        jobs::ActivityRequest request;
        request.Region = region;
        // Decoders on all processors but two: one for the comparison, one
        // for the window.
        request.Threads = std::max(1, os::UsableProcessors() - 2);
        request.OnFrame = [&feed](const jobs::FrameScore& score) { feed->Add(score); };
        request.Background = true;
        auto scan = jobs::ScanActivity(recording, request, control);
        if (!scan.Ok() || scan->Cancelled) return;
        // A failure to keep it costs only the next opening's time.
        if (files) (void)cache->Store(*files, *scan);
        const std::lock_guard hold(feed->Lock);
        feed->Scan = std::make_shared<const jobs::ActivityScan>(std::move(*scan));
      },
      this);
  connect(job_, &JobThread::progressed, this, &ActivityRunner::progressed);
  connect(job_, &JobThread::done, this, [this] {
    batch_.stop();
    Drain();
    std::shared_ptr<const jobs::ActivityScan> scan;
    {
      const std::lock_guard hold(feed_->Lock);
      scan = feed_->Scan;
    }
    job_->deleteLater();
    job_ = nullptr;
    emit finished(std::move(scan));
  });
  batch_.start();
}

void ActivityRunner::Stop() {
  batch_.stop();
  if (job_ != nullptr) job_->Release();
  job_ = nullptr;
  feed_ = nullptr;
}

void ActivityRunner::Drain() {
  if (feed_ == nullptr) return;
  std::vector<jobs::FrameScore> scores;
  {
    const std::lock_guard hold(feed_->Lock);
    scores.swap(feed_->Scores);
  }
  if (!scores.empty()) emit scored(scores);
}

}  // namespace kesto::ui
