// The main window's picture at other sizes: the layout as the window grows,
// the zoom keys and the wheel, pan and region at a zoom, the zoom held while
// stepping, full screen, and the zoom window following the frame.
#include <QApplication>
#include <QSettings>
#include <QWheelEvent>
#include <cmath>

#include "tests/support/jpeg_test_support.h"
#include "tests/ui/window_fixture.h"

namespace kesto::ui::testing {
namespace {

class PictureWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    QSettings().clear();
    form1_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form1_));
  }

  // A key as the user presses it: to whatever control has the focus.
  void Press(QKeySequence key) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form1_;
    QTest::keySequence(target, key);
  }

  // Resizes the window and waits until its picture area has followed.
  void ResizeTo(QSize size) {
    form1_->resize(size);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form1_->size() == size; }, 5000))
        << form1_->width() << "x" << form1_->height();
    QApplication::processEvents();
  }

  double Scale() const { return form1_->Image1->View().Scale(); }
};

TEST_F(PictureWindowTest, ThePictureAreaTakesTheRoomAndTheControlsKeepTheirNeighbours) {
  Open(WriteRecording(3, 3));
  const QSize first = form1_->size();
  ResizeTo(first + QSize(400, 300));
  struct Case {
    QWidget* control;
    QRect place;
  };
  // 400 wider and 300 taller: the picture grows by both, the controls right
  // of it go 400 right, the bars under it 300 down.
  const Case cases[] = {
      {form1_->Panel1, {10, 10, 760, 600}},    {form1_->Image1, {2, 4, 752, 588}},
      {form1_->TrackBar1, {0, 612, 769, 25}},  {form1_->Label8, {776, 612, 51, 20}},
      {form1_->TrackBar2, {832, 610, 129, 27}}, {form1_->BitBtn4, {776, 42, 49, 33}},
      {form1_->BitBtn2, {840, 35, 57, 46}},    {form1_->BitBtn5, {912, 42, 41, 33}},
      {form1_->Panel3, {776, 120, 185, 89}},   {form1_->Panel2, {776, 216, 185, 81}},
      {form1_->MaskEdit1, {96, 16, 81, 28}},   {form1_->Label1, {16, 8, 161, 29}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.control->geometry(), c.place) << c.control->objectName().toStdString();
  const QRect client = form1_->centralWidget()->geometry();
  EXPECT_EQ(client.size(), QSize(971, 643));
  EXPECT_EQ(form1_->Timeline1->geometry(), QRect(0, client.bottom() + 1, 971, 72));
  EXPECT_EQ(form1_->StatusLine->geometry().bottom() + 1, form1_->height());
  // The 352 x 288 frame fills the height in its own shape, centred.
  EXPECT_DOUBLE_EQ(Scale(), 588.0 / 288);
  EXPECT_EQ(form1_->Image1->Surface().size(), QSize(752, 588));
  const QRect drawn = form1_->Image1->View().DrawnArea();
  EXPECT_EQ(drawn.height(), 588);
  EXPECT_NEAR(drawn.left(), 752 - 1 - drawn.right(), 1);
  // The dimmed overlay covers the grown picture.
  form1_->ShowPictureUnavailable("此帧画面无法显示");
  const QImage dimmed = form1_->Image1->grab().toImage();
  EXPECT_EQ(dimmed.size(), QSize(752, 588));
  EXPECT_LE(qRed(dimmed.pixel(5, 5)), 127);

  // Back at the first size everything is where the layout lists it; smaller
  // is refused.
  ResizeTo(first);
  EXPECT_EQ(form1_->Image1->geometry(), QRect(2, 4, 352, 288));
  EXPECT_EQ(form1_->BitBtn2->geometry(), QRect(440, 35, 57, 46));
  EXPECT_EQ(form1_->TrackBar2->geometry(), QRect(432, 310, 129, 27));
  EXPECT_DOUBLE_EQ(Scale(), 1);
  form1_->resize(300, 200);
  QApplication::processEvents();
  EXPECT_EQ(form1_->size(), first);
}

TEST_F(PictureWindowTest, TheZoomKeysStepByTheSquareRootOfTwoAndLeaveTheJumpBoxItsDigits) {
  Open(WriteRecording(3, 3));
  const struct {
    QKeySequence key;
    double scale;
  } steps[] = {{Qt::Key_Plus, std::sqrt(2.0)}, {Qt::Key_Equal, 2}, {Qt::Key_Plus, 2 * std::sqrt(2.0)},
               {Qt::Key_Minus, 2}, {Qt::Key_0, 1}, {Qt::Key_Equal, std::sqrt(2.0)}, {Qt::Key_1, 1}};
  for (const auto& step : steps) {
    Press(step.key);
    EXPECT_NEAR(Scale(), step.scale, 1e-9) << step.key.toString().toStdString();
  }
  // The wheel: a notch up about the pointer.
  QWheelEvent wheel(QPointF(50, 60), form1_->Image1->mapToGlobal(QPointF(50, 60)), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(form1_->Image1, &wheel);
  EXPECT_NEAR(Scale(), std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(form1_->Image1->View().ToFrame(QPointF(50, 60)).x(), 50, 1e-9);
  // In the jump box a digit is the box's.
  form1_->MaskEdit1->setFocus();
  form1_->MaskEdit1->setCursorPosition(6);
  Press(Qt::Key_1);
  EXPECT_EQ(form1_->MaskEdit1->Text(), "0000001");
  EXPECT_NEAR(Scale(), std::sqrt(2.0), 1e-9);
}

TEST_F(PictureWindowTest, ZoomAndPanHoldWhileSteppingAndAnotherRecordingShowsTheWholeFrame) {
  Open(WriteRecording(3, 3));
  Press(Qt::Key_Plus);
  Press(Qt::Key_Plus);
  Press(Qt::Key_Plus);
  QTest::mousePress(form1_->Image1, Qt::LeftButton, {}, QPoint(200, 150));
  QTest::mouseMove(form1_->Image1, QPoint(170, 130));
  QTest::mouseRelease(form1_->Image1, Qt::LeftButton, {}, QPoint(170, 130));
  EXPECT_TRUE(boxes_.Records().empty());  // a pan, not a snapshot
  const QRectF shown = form1_->Image1->VisibleFrame();
  EXPECT_NEAR(shown.center().x(), 176 + 30 / (2 * std::sqrt(2.0)), 1e-6);
  ASSERT_FALSE(form1_->Image1->InsetPlace().isEmpty());
  for (const auto key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}) {
    Press(key);
    EXPECT_EQ(form1_->Image1->VisibleFrame(), shown);
  }
  EXPECT_EQ(FrameText(), "1");
  // The same spot of the frame: an independent decode of frame 1, its
  // pixel under the area's centre.
  const std::string path = root_ + "frame.jpg";
  kesto::testing::WriteBytes(path, jpegs_[1].Jpeg);
  if (const auto decoded = kesto::testing::DjpegDecode(path)) {
    const QPointF under = form1_->Image1->View().ToFrame(QPointF(176.5, 144.5));
    const std::uint8_t* p = decoded->Row(static_cast<int>(under.y())) + static_cast<int>(under.x()) * 3;
    EXPECT_EQ(form1_->Image1->Surface().pixel(176, 144), qRgb(p[0], p[1], p[2]));
  }
  // A click without movement is still the snapshot.
  QTest::mouseClick(form1_->Image1, Qt::LeftButton, {}, QPoint(100, 100));
  ASSERT_EQ(boxes_.Records().size(), 1u);
  // Another recording: the whole frame again.
  Open(WriteRecording(2, 2, "other"));
  EXPECT_FALSE(form1_->Image1->View().Zoomed());
  EXPECT_TRUE(form1_->Image1->InsetPlace().isEmpty());
}

TEST_F(PictureWindowTest, AShiftDragWhileZoomedSetsTheRegionInTheFramesOwnPixels) {
  Open(WriteRecording(3, 3));
  Press(Qt::Key_Equal);
  Press(Qt::Key_Equal);  // twice the scale about the centre: frame x = 176 + (x - 176) / 2
  QTest::mousePress(form1_->Image1, Qt::LeftButton, Qt::ShiftModifier, QPoint(100, 100));
  QTest::mouseMove(form1_->Image1, QPoint(200, 180));
  QTest::mouseRelease(form1_->Image1, Qt::LeftButton, Qt::ShiftModifier, QPoint(200, 180));
  ASSERT_TRUE(Player().Region().has_value());
  // From the area's 100..200 and 100..180, both ends' pixels included.
  EXPECT_EQ(*Player().Region(), (jobs::PictureRegion{138, 122, 51, 41}));
  EXPECT_TRUE(boxes_.Records().empty());
  // Outlined where the picture shows it, and again as the view moves.
  EXPECT_EQ(form1_->RegionFrame->geometry(), QRect(100, 100, 102, 82).translated(form1_->Image1->pos()));
  Press(Qt::Key_0);
  EXPECT_EQ(form1_->RegionFrame->geometry(), QRect(138, 122, 51, 41).translated(form1_->Image1->pos()));
}

TEST_F(PictureWindowTest, F11AndTheMenuItemShowFullScreenAndEscapeLeaves) {
  EXPECT_EQ(form1_->FullScreenItem->text(), "全屏");
  Press(Qt::Key_F11);
  EXPECT_TRUE(QTest::qWaitFor([&] { return form1_->isFullScreen(); }, 3000));
  EXPECT_TRUE(form1_->FullScreenItem->isChecked());
  Press(Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form1_->isFullScreen(); }, 3000));
  EXPECT_FALSE(form1_->FullScreenItem->isChecked());
  form1_->FullScreenItem->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return form1_->isFullScreen(); }, 3000));
  Press(Qt::Key_F11);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form1_->isFullScreen(); }, 3000));
}

TEST_F(PictureWindowTest, TheZoomWindowFollowsTheFrameShownOnlyWhenAsked) {
#ifdef _WIN32
  // Qt's minimal platform activates a window when it makes it, not when it
  // shows it, and the keys then miss the zoom window.
  GTEST_SKIP() << "the minimal platform activates the zoom window otherwise than a window system does";
#endif
  Open(WriteRecording(3, 3));
  form1_->N10->trigger();
  ASSERT_TRUE(form3_->isVisible());
  const QImage first = form3_->Image1->Surface().copy();
  Press(Qt::Key_Right);
  EXPECT_EQ(form3_->Image1->Surface(), first);  // off by default: the picture it was opened with
  form3_->FollowBox->setChecked(true);
  Press(Qt::Key_Right);
  EXPECT_EQ(FrameText(), "2");
  const std::string path = root_ + "frame.jpg";
  kesto::testing::WriteBytes(path, jpegs_[2].Jpeg);
  const auto decoded = kesto::testing::DjpegDecode(path);
  if (!decoded) GTEST_SKIP() << "djpeg is not installed";
  const QImage shown = form3_->Image1->Surface().convertToFormat(QImage::Format_RGB888);
  kesto::testing::Image image{shown.width(), shown.height(), 3, {}};
  for (int y = 0; y < shown.height(); ++y) {
    image.pixels.insert(image.pixels.end(), shown.constScanLine(y), shown.constScanLine(y) + shown.width() * 3);
  }
  EXPECT_LE(kesto::testing::MaxDifference(image, kesto::testing::AreaAverage(*decoded, 640, 480)), 2);
}

}  // namespace
}  // namespace kesto::ui::testing
