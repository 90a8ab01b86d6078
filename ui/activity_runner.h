// The activity scan of the recording the main window has open, run beside
// the window as it opens: the kept scan from the user's cache when there is
// one, else a scan at low priority that leaves a processor to the window,
// its scores handed over in batches as they are found and the finished scan
// kept in the cache for the next opening.
#pragma once

#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jobs/activity_job.h"
#include "recording/all_frames.h"

namespace kesto::ui {

class JobThread;

class ActivityRunner : public QObject {
  Q_OBJECT

 public:
  // Scores found cross to the window at most this often.
  static constexpr int BatchMs = 200;

  explicit ActivityRunner(QObject* parent = nullptr);
  // Stops the scan without waiting for it.
  ~ActivityRunner() override;

  // Scans the recording at path, its scores told for region; a scan
  // running is stopped first.
  // In numbering all (null: the recording's own); a scan of every frame is
  // kept in no cache.
  void Start(const std::string& path, std::optional<jobs::PictureRegion> region,
             std::shared_ptr<const recording::AllFrames> all = nullptr);
  // Asks the scan to stop and lets go of it: the window goes on at once,
  // the scan ends on its own at its next frame and tells no one.
  void Stop();
  bool Running() const { return job_ != nullptr; }

 signals:
  void progressed(int permille);
  // The scores found since the last batch, in frame order.
  void scored(const std::vector<jobs::FrameScore>& scores);
  // The scan is over: the whole of it, or nothing when it failed.
  void finished(std::shared_ptr<const jobs::ActivityScan> scan);

 private:
  struct Feed;
  void Drain();

  JobThread* job_ = nullptr;
  std::shared_ptr<Feed> feed_;
  QTimer batch_;
};

}  // namespace kesto::ui
