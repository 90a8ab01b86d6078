// The overview of the recording the main window has open: its stamps read
// beside the window (for going to a time and the timeline's stretches), its
// activity found or taken from the cache (the timeline's bars, N and
// Shift+N), the damaged frames, and the small picture a timeline hover asks
// for.
#pragma once

#include <QLabel>
#include <QObject>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/timeline.h"
#include "jobs/activity_job.h"
#include "player/player.h"

namespace kesto::ui {

class JobThread;
class ActivityRunner;

class RecordingOverview : public QObject {
  Q_OBJECT

 public:
  // stampNote tells how far reading the stamps has got.
  RecordingOverview(desktop::Timeline& timeline, QLabel& stampNote, player::Player& player, QObject* parent = nullptr);

  // A recording just opened at path: the timeline empties, then its stamps
  // are read, the timeline growing as they come, and after them its
  // activity (for the player's region of now) is found: the two do not
  // fight over the disk.
  void Start(const std::string& path);
  // The player shows the recording at path in another numbering: the
  // stamps and the activity found by frame number are found again in it.
  void NumberingChanged(const std::string& path);
  // Lets the activity scan go; the window is closing.
  void Stop();
  // The timeline's activity again, from the kept scan, for a new region.
  void Rescore();
  // The timeline's hover at when: the frame nearest it, small, and the time.
  void Hover(desktop::TimelineTime when);

  // Whether the stamps of the recording just opened are still being read.
  bool ReadingStamps() const { return readingStamps_; }
  // Whether its activity is still being found.
  bool ScanningActivity() const;

 private:
  // Reads the stamps of the recording at path on a worker; the player gets
  // the index once it is done.
  void ReadStamps(const std::string& path);
  // Hears the activity scan of the recording at path, which starts once
  // the stamps are read; it finds the activity or takes it from the cache,
  // and the timeline shows it as it comes.
  void HearActivity(const std::string& path);
  // The timeline's stretches from the player's stamp index.
  void ShowStretches();
  // The stretches of the stamps read so far, added to the timeline's.
  void ShowStampsSoFar();
  void AddActivity(const jobs::FrameScore& score);
  void ShowActivity();
  void ActivityScored(const std::vector<jobs::FrameScore>& scores);
  void ActivityFound(std::shared_ptr<const jobs::ActivityScan> scan, const std::string& path);

  desktop::Timeline& timeline_;
  QLabel& stampNote_;
  player::Player& player_;
  JobThread* stampJob_ = nullptr;  // reading the open recording's stamps, or done
  bool readingStamps_ = false;
  struct StampFeed;
  std::shared_ptr<StampFeed> stampFeed_;     // the stamps the job has read, not yet shown
  std::vector<player::Stretch> stampsSoFar_;  // their stretches, while the job reads
  ActivityRunner* activityRunner_ = nullptr;
  std::optional<jobs::PictureRegion> scanRegion_;  // the region the scan began with
  std::vector<desktop::TimelineActivity> activity_;  // the frames of events, each with its share changed
  double activityPeak_ = 0;                            // the largest share among them
  // The numbering (none: the recording's own) the stamps and the scan were
  // started in.
  std::shared_ptr<const recording::AllFrames> stampsNumbering_;
  std::shared_ptr<const recording::AllFrames> scannedNumbering_;
};

}  // namespace kesto::ui
