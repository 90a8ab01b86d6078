// The recording check from the main window: it runs beside the window and
// leads back to the frames it lists.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QScrollBar>
#include <QTableWidget>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "tests/support/frame_slots.h"
#include "ui/check_window.h"
#include "tests/ui/window_fixture.h"

namespace kesto::ui::testing {
namespace {

class CheckWindowTest : public WindowTest {
 protected:
  // A gap of a minute before frame 4, frame 5 not a frame slot, a step back
  // before frame 8; frame 2's picture cut to a quarter (incomplete), frame
  // 9's ending in a marker no decoder knows (bad, its stamp readable).
  std::string WriteBrokenRecording() {
    auto frames = kesto::testing::SlotsStampedAt({0, 1, 2, 3, 63, 64, 65, 66, 20, 21});
    frames[5].Magic = 0;
    frames[2].Jpeg.resize(frames[2].Jpeg.size() / 4);
    frames[9].Jpeg.end()[-1] = 0x02;
    const std::string folder = root_ + "broken/";
    fs::create_directories(folder);
    EXPECT_TRUE(writer::WriteIndex(folder, writer::SingleFileIndex(static_cast<std::uint32_t>(frames.size()))));
    EXPECT_TRUE(writer::WriteDataFile(writer::DataFilePath(folder, 0), frames));
    return folder;
  }

  CheckWindow* RunCheck() {
    form1_->CheckItem->trigger();
    CheckWindow* check = form1_->Checker();
    if (check == nullptr) return nullptr;
    EXPECT_TRUE(QTest::qWaitFor([check] { return check->Finished(); }, 5000));
    return check;
  }
};

TEST_F(CheckWindowTest, CountsBreaksAndDamagedFramesAndLeadsBackToThem) {
  Open(WriteBrokenRecording());
  EXPECT_EQ(form1_->N3->actions().at(2), form1_->CheckItem);
  EXPECT_EQ(form1_->CheckItem->text(), "检查录像…");
  CheckWindow* check = RunCheck();
  ASSERT_NE(check, nullptr);
  EXPECT_TRUE(check->isVisible());
  EXPECT_EQ(check->windowTitle(), "检查录像");
  EXPECT_EQ(check->Summary->text(), "正常 7 帧，不完整 1 帧，损坏 2 帧，无法读取 0 帧");
  EXPECT_EQ(check->Progress->value(), check->Progress->maximum());
  EXPECT_EQ(check->Recording->text(), "录像：" + Shown(root_ + "broken") + "（record_0.tag）");

  // The breaks, then the frames found wanting in frame order; a frame whose
  // stamp can be read shows it, one without an estimate.
  ASSERT_EQ(check->Table->rowCount(), 5);
  const QStringList expected[] = {{"4", "2010/04/01 09:01:03", "间隔", "1 min 00 s"},
                                  {"8", "2010/04/01 09:00:20", "倒退", "46 s"},
                                  {"2", "2010/04/01 09:00:02", "不完整", "its picture is incomplete: Premature end of JPEG file"},
                                  {"5", "≈ 2010/04/01 09:01:04", "损坏", "not a frame slot (magic 0x0000)"},
                                  {"9", "2010/04/01 09:00:21", "损坏", "its picture cannot be drawn: Unsupported marker type"}};
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 4; ++column) {
      EXPECT_EQ(check->Table->item(row, column)->text(), expected[row][column]) << row << "," << column;
    }
  }

  // Each detail fits its cell, wrapped where it must: no sideways scroll.
  EXPECT_EQ(check->Table->horizontalScrollBar()->maximum(), 0);
  for (int row = 0; row < 5; ++row) {
    const QRect cell = check->Table->visualRect(check->Table->model()->index(row, 3));
    const QRect needed = check->Table->fontMetrics().boundingRect(
        cell.adjusted(4, 0, -4, 0), Qt::TextWordWrap | Qt::TextWrapAnywhere, check->Table->item(row, 3)->text());
    EXPECT_LE(needed.height(), cell.height()) << row;
    EXPECT_LE(cell.right(), check->Table->viewport()->width()) << row;
  }

  // Double-clicking a row shows its frame in the main window.
  emit check->Table->cellDoubleClicked(1, 0);
  EXPECT_EQ(Player().Context().CurrentFrame, 8);
  EXPECT_EQ(FrameText(), "8");

  // The strip is the main window's timeline, over the check's stretches
  // from the earliest stamp to the latest, with the damaged frames marked;
  // a click at the end of the axis shows the last frame there.
  EXPECT_EQ(check->Strip->Recording(), (desktop::TimelineSpan{check->Check().Start, check->Check().End}));
  EXPECT_EQ(check->Strip->Shown(), (desktop::TimelineSpan{check->Check().Start, check->Check().End}));
  EXPECT_EQ(check->Strip->FitAllAction()->text(), QStringLiteral("适合全部"));
  const QImage strip = check->Strip->grab().toImage();
  const int damagedX = static_cast<int>(std::lround(check->Strip->XOf(*check->Check().TimeOf(5))));
  bool red = false;
  for (int y = 0; y < check->Strip->height(); ++y) red = red || strip.pixelColor(damagedX, y) == QColor(220, 0, 0);
  EXPECT_TRUE(red);
  QTest::mouseClick(check->Strip, Qt::LeftButton, Qt::NoModifier,
                    QPoint(static_cast<int>(check->Strip->XOf(check->Check().End)), 14));
  EXPECT_EQ(Player().Context().CurrentFrame, 7);
  EXPECT_TRUE(boxes_.Records().empty());
}

TEST_F(CheckWindowTest, EscapeAndCtrlWCloseIt) {
  Open(WriteBrokenRecording());
  for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    SCOPED_TRACE(key.toString().toStdString());
    CheckWindow* check = RunCheck();
    ASSERT_NE(check, nullptr);
    check->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(check));
    QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : check, key);
    EXPECT_FALSE(check->isVisible());
    EXPECT_TRUE(form1_->isVisible());
  }
}

// Another recording opened: the old findings go, so that none of its rows
// can move the new recording to the old one's frames; the button checks the
// new one.
TEST_F(CheckWindowTest, IsClearedWhenAnotherRecordingOpensAndChecksItOnRequest) {
  Open(WriteBrokenRecording());
  CheckWindow* check = RunCheck();
  ASSERT_NE(check, nullptr);
  ASSERT_EQ(check->Table->rowCount(), 5);

  Open(WriteRecording(6, 6, "other"));
  EXPECT_EQ(check->Table->rowCount(), 0);
  EXPECT_EQ(check->Summary->text(), "录像已更换，请重新检查。");
  EXPECT_FALSE(check->Finished());
  EXPECT_EQ(check->Check().Stretches.size(), 0u);
  EXPECT_TRUE(check->AgainButton->isVisible());
  EXPECT_FALSE(check->CancelButton->isVisible());

  QTest::mouseClick(check->AgainButton, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([check] { return check->Finished(); }, 5000));
  EXPECT_EQ(check->Recording->text(), "录像：" + Shown(root_ + "other") + "（record_0.tag）");
  EXPECT_EQ(check->Summary->text(), "正常 6 帧，不完整 0 帧，损坏 0 帧，无法读取 0 帧");
  EXPECT_EQ(check->Table->rowCount(), 0);
  EXPECT_FALSE(check->AgainButton->isVisible());

  // A recording opened as a folder is named by its folder alone.
  form1_->GetPlayer().OpenPath(root_ + "other");
  QTest::mouseClick(check->AgainButton, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([check] { return check->Finished(); }, 5000));
  EXPECT_EQ(check->Recording->text(), "录像：" + Shown(root_ + "other"));
}

// A cancelled check shows how far it got, not a full bar.
TEST_F(CheckWindowTest, ACancelledCheckShowsWhereItStopped) {
  Open(WriteRecording(2000, 2000));
  form1_->CheckItem->trigger();
  CheckWindow* check = form1_->Checker();
  ASSERT_NE(check, nullptr);
  QTest::mouseClick(check->CancelButton, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([check] { return check->Finished(); }, 10000));
  ASSERT_TRUE(check->Check().Cancelled);
  EXPECT_LT(check->Progress->value(), check->Progress->maximum());
  EXPECT_TRUE(check->Summary->text().endsWith("(已取消)")) << check->Summary->text().toStdString();
}

TEST_F(CheckWindowTest, WithoutARecordingItSaysNotLoadedAndClosingStopsTheCheck) {
  form1_->CheckItem->trigger();
  EXPECT_EQ(form1_->Checker(), nullptr);
  ASSERT_EQ(boxes_.Records().size(), 1u);
  EXPECT_EQ(boxes_.Records()[0].text, "你还没加载文件呢！");

  Open(WriteRecording(300, 300));
  form1_->CheckItem->trigger();
  CheckWindow* check = form1_->Checker();
  ASSERT_NE(check, nullptr);
  check->close();  // lets the check's thread end on its own
  EXPECT_FALSE(check->isVisible());
  // The main window went on meanwhile.
  QTest::mouseClick(form1_->BitBtn5, Qt::LeftButton);
  EXPECT_EQ(Player().Context().CurrentFrame, 1);
}

// A window lets go of its job without waiting for it: the job is told to
// stop, ends when it will, and deletes itself; the window's thread never
// blocks on it.
TEST(JobThreadTest, AReleasedJobIsNotWaitedForAndEndsOnItsOwn) {
  std::atomic<bool> inside{false}, letGo{false}, sawStop{false};
  auto* job = new JobThread([&](const jobs::JobControl& control) {
    inside = true;
    while (!letGo) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sawStop = control.Cancelled();
  });
  const QPointer<JobThread> watch(job);
  ASSERT_TRUE(QTest::qWaitFor([&] { return inside.load(); }, 5000));
  job->Release();  // would never return if it waited: the work is held inside
  EXPECT_TRUE(watch);
  letGo = true;
  EXPECT_TRUE(QTest::qWaitFor([&] { return watch.isNull(); }, 5000));
  EXPECT_TRUE(sawStop);
}

}  // namespace
}  // namespace kesto::ui::testing
