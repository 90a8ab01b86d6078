// The main window's activity: the scan found beside the window as a
// recording opens, N and Shift+N from event to event, K for skipping quiet
// stretches, a click on the timeline, and the region drawn on the picture.
#include <chrono>
#include <cmath>

#include "tests/support/still_scene.h"
#include "tests/ui/window_fixture.h"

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
  Key(Qt::Key_N);  // past the last event: stays
  EXPECT_EQ(FrameText(), std::to_string(events[1].FirstFrame));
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

}  // namespace
}  // namespace kesto::ui::testing
