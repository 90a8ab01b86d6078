// The main window's activity: the scan found beside the window as a
// recording opens, N and Shift+N from event to event, K for skipping quiet
// stretches, a click on the timeline, the region drawn on the picture, and
// a video of the events alone.
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <chrono>
#include <cmath>

#include "tests/support/shell_output.h"
#include "tests/support/still_scene.h"
#include "tests/ui/window_fixture.h"
#include "ui/activity_runner.h"
#include "ui/export_dialog.h"
#include "video/video_writer.h"

namespace kesto::ui::testing {
namespace {

using namespace std::chrono_literals;

class ActivityWindowTest : public WindowTest {
 protected:
  // 96 frames, four a second, of a still scene a thing walks across in
  // frames 20-35 and another in frames 64-79.
  std::string WriteScene() {
    kesto::testing::StillScene scene;
    scene.Things = {{20, 35, 10, 180, 8, 0, 32, 48}, {64, 79, 10, 60, 8, 0, 32, 48}};
    const std::string folder = root_ + "scene/";
    fs::create_directories(folder);
    EXPECT_TRUE(kesto::testing::WriteStillRecording(folder, kesto::testing::StillSceneSlots(scene, 96)));
    return folder;
  }

  void OpenAndScan(const std::string& folder) {
    Open(folder);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form1_->ScanningActivity(); }, 60000));
    ASSERT_NE(Player().Activity(), nullptr);
  }

  // A key as the user presses it, to whatever control has the focus of
  // the active window.
  void Key(QKeySequence key) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form1_;
    QTest::keySequence(target, key);
  }
};

TEST_F(ActivityWindowTest, NAndShiftNLandOnEachEventsFirstFrameAndKSwitchesSkipping) {
  OpenAndScan(WriteScene());
  const auto& events = Player().Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_NEAR(events[0].FirstFrame, 20, 1);
  EXPECT_NEAR(events[1].FirstFrame, 64, 1);

  form1_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form1_));
  for (const auto& event : events) {
    Key(Qt::Key_N);
    EXPECT_EQ(FrameText(), std::to_string(event.FirstFrame));
  }
  EXPECT_EQ(form1_->StatusLine->currentMessage(), "第 2 个活动事件，共 2 个");
  Key(Qt::Key_N);  // past the last event: stays, and the status line says so
  EXPECT_EQ(FrameText(), std::to_string(events[1].FirstFrame));
  EXPECT_EQ(form1_->StatusLine->currentMessage(), "后面没有活动事件了");
  Key(QKeySequence(Qt::SHIFT | Qt::Key_N));
  EXPECT_EQ(FrameText(), std::to_string(events[0].FirstFrame));
  EXPECT_TRUE(boxes_.Records().empty());

  EXPECT_FALSE(form1_->SkipQuietItem->isChecked());
  Key(Qt::Key_K);
  EXPECT_TRUE(form1_->SkipQuietItem->isChecked());
  EXPECT_TRUE(Player().SkipQuiet());
  Key(Qt::Key_K);
  EXPECT_FALSE(Player().SkipQuiet());
}

TEST_F(ActivityWindowTest, WhileTheFirstScanRunsNGoesByTheEventsFoundSoFar) {
  const std::string folder = WriteScene();
  form1_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form1_));
  // Opened without a turn of the event loop after it: the scan has begun
  // and, its end not yet handed over, still runs; no batch of its scores
  // has come yet.
  Player().OpenPath(folder + "record_0.tag");
  ASSERT_TRUE(form1_->ScanningActivity());
  Key(Qt::Key_N);
  EXPECT_EQ(FrameText(), "0");
  EXPECT_EQ(form1_->StatusLine->currentMessage(), "仍在查找活动：目前找到的 0 个事件中，后面没有了");

  // A batch saying frames 30 and 31 changed, as the scan hands it over.
  ASSERT_TRUE(form1_->ScanningActivity());
  std::vector<jobs::FrameScore> batch;
  for (int n = 0; n < 32; ++n) {
    jobs::FrameScore score;
    score.Frame = n;
    score.State = n == 0 ? jobs::FrameActivity::First : jobs::FrameActivity::Compared;
    score.When = std::chrono::sys_days{std::chrono::year{2010} / 4 / 1} + 9h + std::chrono::seconds(n / 4);
    score.Active = n >= 30;
    score.ChangedCells = score.Active ? 10 : 0;
    batch.push_back(score);
  }
  auto* runner = form1_->findChild<ActivityRunner*>();
  ASSERT_NE(runner, nullptr);
  emit runner->scored(batch);
  Key(Qt::Key_N);
  EXPECT_EQ(FrameText(), "30");
  EXPECT_EQ(form1_->StatusLine->currentMessage(), "第 1 个活动事件；仍在查找活动，目前找到 1 个");
}

TEST_F(ActivityWindowTest, TheScanWaitsForTheStampsAndTheTimelineHasThemFirst) {
  const std::string folder = WriteScene();
  auto* runner = form1_->findChild<ActivityRunner*>();
  ASSERT_NE(runner, nullptr);
  // Opened without a turn of the event loop after it: the stamps are being
  // read, the scan is to come but has not begun beside them.
  Player().OpenPath(folder + "record_0.tag");
  ASSERT_TRUE(form1_->ReadingStamps());
  EXPECT_FALSE(runner->Running());
  EXPECT_TRUE(form1_->ScanningActivity());
  ASSERT_TRUE(QTest::qWaitFor([this] { return !form1_->ReadingStamps(); }, 10000));
  // The stamps read: the timeline has the recording's stretch, then the
  // scan finds the activity.
  EXPECT_TRUE(Player().HasStampIndex());
  EXPECT_TRUE(form1_->Timeline1->Recording().has_value());
  ASSERT_TRUE(QTest::qWaitFor([this] { return !form1_->ScanningActivity(); }, 60000));
  EXPECT_NE(Player().Activity(), nullptr);
}

// The bars the scan drew as it went stand when it ends; a region drawn
// while it ran has the finished scan's frames scored again for it.
TEST_F(ActivityWindowTest, TheFinishedScansBarsAreThoseOfTheRegionSetNow) {
  const std::string folder = WriteScene();
  const auto activeIn = [this](const std::optional<jobs::PictureRegion>& region) {
    std::size_t active = 0;
    for (const jobs::FrameScore& score : jobs::ScoresIn(Player().Activity()->Track, region)) {
      active += score.Active && score.When;
    }
    return active;
  };
  for (const bool drawnWhileScanning : {false, true}) {
    SCOPED_TRACE(drawnWhileScanning);
    Player().OpenPath(folder + "record_0.tag");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form1_->ReadingStamps(); }, 10000));
    // The scan has begun; its end is not heard before the loop turns.
    ASSERT_TRUE(form1_->ScanningActivity());
    if (drawnWhileScanning) Player().SetRegion(jobs::PictureRegion{0, 150, 352, 138});
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form1_->ScanningActivity(); }, 60000));
    ASSERT_NE(Player().Activity(), nullptr);
    EXPECT_EQ(form1_->Timeline1->ActivityShown().size(), activeIn(Player().Region()));
    // The region keeps one of the two walkers out.
    if (drawnWhileScanning) {
      EXPECT_LT(activeIn(Player().Region()), activeIn(std::nullopt));
    }
  }
}

TEST_F(ActivityWindowTest, AClickOnTheTimelineGoesToTheFirstFrameOfThatSecond) {
  OpenAndScan(WriteScene());
  ASSERT_TRUE(QTest::qWaitFor([this] { return !form1_->ReadingStamps(); }, 10000));
  const auto start = std::chrono::sys_days{std::chrono::year{2010} / 4 / 1} + 9h;
  for (const int second : {0, 5, 10, 23}) {
    SCOPED_TRACE(second);
    const int x = static_cast<int>(std::lround(form1_->Timeline1->XOf(start + std::chrono::seconds(second))));
    QTest::mouseClick(form1_->Timeline1, Qt::LeftButton, {}, QPoint(x, form1_->Timeline1->height() / 3));
    EXPECT_EQ(FrameText(), std::to_string(second * 4));
  }
}

TEST_F(ActivityWindowTest, AShiftDragOnThePictureSetsTheRegionKeptForTheRecordingAndAShiftClickClearsIt) {
  const std::string folder = WriteScene();
  OpenAndScan(folder);
  // Around the second walker alone (rows 60-108 of the frame, shown 1:1).
  QTest::mousePress(form1_->Image1, Qt::LeftButton, Qt::ShiftModifier, QPoint(0, 50));
  QTest::mouseMove(form1_->Image1, QPoint(351, 120));
  QTest::mouseRelease(form1_->Image1, Qt::LeftButton, Qt::ShiftModifier, QPoint(351, 120));
  ASSERT_TRUE(Player().Region().has_value());
  EXPECT_EQ(*Player().Region(), (jobs::PictureRegion{0, 50, 352, 71}));
  EXPECT_TRUE(form1_->RegionFrame->isVisible());
  ASSERT_EQ(Player().Events().size(), 1u);
  EXPECT_NEAR(Player().Events()[0].FirstFrame, 64, 1);
  EXPECT_TRUE(!fs::exists(root_ + "capture/") || fs::is_empty(root_ + "capture/"));  // no snapshot

  // Kept for the recording: opened again, the region comes back.
  Open(folder);
  ASSERT_TRUE(Player().Region().has_value());
  EXPECT_EQ(Player().Region()->Y, 50);

  QTest::mouseClick(form1_->Image1, Qt::LeftButton, Qt::ShiftModifier, QPoint(100, 100));
  EXPECT_FALSE(Player().Region().has_value());
  EXPECT_FALSE(form1_->RegionFrame->isVisible());
}

// A kept region read back as kesto-tag reads --region: one a hand or a
// damaged settings file left there, overflowing or left of the picture, is
// dropped as the recording opens (the overflow stopped the sanitizers).
TEST_F(ActivityWindowTest, AKeptRegionThatTheRegionRuleRefusesIsDropped) {
  const std::string folder = WriteScene();
  OpenAndScan(folder);
  QSettings settings;
  settings.remove("region");  // the one key left is this recording's
  QTest::mousePress(form1_->Image1, Qt::LeftButton, Qt::ShiftModifier, QPoint(0, 50));
  QTest::mouseMove(form1_->Image1, QPoint(351, 120));
  QTest::mouseRelease(form1_->Image1, Qt::LeftButton, Qt::ShiftModifier, QPoint(351, 120));
  ASSERT_TRUE(Player().Region().has_value());
  settings.beginGroup("region");
  ASSERT_EQ(settings.childKeys().size(), 1);
  const QString key = settings.childKeys().first();
  for (const char* kept : {"2147483647,2147483647,2147483647,2147483647", "2147483647,0,10,10", "-5,-5,100,100",
                           "0,0,352", "0,0,0,0"}) {
    SCOPED_TRACE(kept);
    settings.setValue(key, QString::fromLatin1(kept));
    settings.sync();
    Open(folder);
    EXPECT_FALSE(Player().Region().has_value());
    EXPECT_FALSE(form1_->RegionFrame->isVisible());
  }
  settings.setValue(key, QStringLiteral("0,50,352,71"));
  settings.sync();
  Open(folder);
  EXPECT_EQ(Player().Region(), (jobs::PictureRegion{0, 50, 352, 71}));
  settings.remove(key);
}

// The events of the stretch chosen, cut to it, each a chapter named after
// its first frame's stamp, and nothing of the quiet between them.
TEST_F(ActivityWindowTest, AVideoOfTheEventsAloneHoldsTheirFramesAChapterEach) {
  if (!HostTools) GTEST_SKIP() << NoHostTools;
  if (!video::LoadVideoWriter().Ok()) GTEST_SKIP() << "no video writer module: " << video::LoadVideoWriter().Error();
  const std::string folder = WriteScene();
  OpenAndScan(folder);
  const auto events = Player().Events();
  ASSERT_EQ(events.size(), 2u);
  const int from = events[0].FirstFrame + 5;  // into the first event
  const std::string video = folder + "events.mkv";
  bool offered = false;
  const std::size_t answered =
      DialogAnswers()
          .Then<ExportDialog>([&](ExportDialog* dialog) {
            offered = dialog->ActivityOnly->isEnabled() && !dialog->ActivityOnly->isChecked();
            dialog->From->setValue(from);
            dialog->ActivityOnly->setChecked(true);
            dialog->accept();
          })
          .Then<QFileDialog>([&](QFileDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(video));
            static_cast<QDialog*>(dialog)->accept();
          })
          .Run([this] { form1_->ExportVideoItem->trigger(); });
  ASSERT_EQ(answered, 2u);
  EXPECT_TRUE(offered);
  const int frames = (events[0].LastFrame - from + 1) + (events[1].LastFrame - events[1].FirstFrame + 1);
  EXPECT_EQ(kesto::testing::ShellOutput("ffprobe -v error -select_streams v:0 -count_packets -show_entries "
                                        "stream=nb_read_packets -of csv=p=0 '" + video + "'"),
            std::to_string(frames) + "\n");
  // Four frames a second from 09:00:00: the chapters start at the events'
  // first frames' seconds, the second right after the first one's end.
  const auto stamp = [](int frame) {
    char text[32];
    std::snprintf(text, sizeof text, "2010/04/01 09:00:%02d", frame / 4);
    return std::string(text);
  };
  EXPECT_EQ(kesto::testing::ShellOutput("ffprobe -v error -show_entries chapter_tags=title -of csv=p=0 '" + video + "'"),
            stamp(from) + "\n" + stamp(events[1].FirstFrame) + "\n");
  // Each stamped second of the first piece lasts a second, however few of
  // its frames are in.
  const double firstLength = events[0].LastFrame / 4 - from / 4 + 1;
  const std::string starts =
      kesto::testing::ShellOutput("ffprobe -v error -show_entries chapter=start_time -of csv=p=0 '" + video + "'");
  const auto second = starts.find('\n');
  ASSERT_NE(second, std::string::npos);
  EXPECT_NEAR(std::stod(starts.substr(second + 1)), firstLength, 0.01) << starts;
}

}  // namespace
}  // namespace kesto::ui::testing
