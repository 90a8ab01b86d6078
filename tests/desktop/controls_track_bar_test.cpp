// Change notifications of the position bar: the player's suppression of its
// own bar moves counts on exactly these.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include <optional>
#include <utility>
#include <vector>

#include "desktop/track_bar.h"

namespace kesto::desktop {
namespace {

class ProbeBar : public TrackBar {
 public:
  QRect HandleRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
  }
};

class TrackBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bar_.resize(369, 25);
    bar_.SetMaximum(20);
    bar_.setPageStep(5);
    bar_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar_));
    QObject::connect(&bar_, &TrackBar::changed, [this] { seen_.push_back(bar_.Position()); });
  }

  void SendWheel(int angle) {
    const QPointF at = bar_.rect().center();
    QWheelEvent wheel(at, bar_.mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&bar_, &wheel);
  }

  void SendKey(QEvent::Type type, Qt::Key key, bool autoRepeat) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(&bar_, &event);
  }

  ProbeBar bar_;
  // The position seen by the handler at each notification.
  std::vector<int> seen_;
};

TEST_F(TrackBarTest, ProgramSetsNotifyOnlyRealChanges) {
  bar_.SetPosition(7);
  bar_.SetPosition(7);
  bar_.SetPosition(30);  // held at the maximum
  bar_.SetPosition(25);  // still the maximum: no change
  EXPECT_EQ(seen_, (std::vector<int>{7, 20}));
}

TEST_F(TrackBarTest, NewMaximumNotifiesOnlyWhenItClampsThePosition) {
  bar_.SetPosition(15);
  seen_.clear();
  bar_.SetMaximum(30);
  bar_.SetMaximum(12);
  bar_.SetMaximum(12);
  bar_.SetMinimum(5);
  bar_.SetMinimum(13);  // clamps from below
  EXPECT_EQ(seen_, (std::vector<int>{12, 13}));
  EXPECT_EQ(bar_.Maximum(), 13);
  EXPECT_EQ(bar_.Minimum(), 13);
}

TEST_F(TrackBarTest, ArrowKeyStepsThenReleaseNotifies) {
  QTest::keyClick(&bar_, Qt::Key_Right);
  EXPECT_EQ(seen_, (std::vector<int>{1, 1}));
}

TEST_F(TrackBarTest, ArrowKeyAtEitherEndStillNotifies) {
  QTest::keyClick(&bar_, Qt::Key_Left);
  EXPECT_EQ(seen_, (std::vector<int>{0, 0}));
  bar_.SetPosition(20);
  seen_.clear();
  QTest::keyClick(&bar_, Qt::Key_Right);
  EXPECT_EQ(seen_, (std::vector<int>{20, 20}));
}

TEST_F(TrackBarTest, HeldKeyNotifiesEveryRepeatAndOnceAtRelease) {
  SendKey(QEvent::KeyPress, Qt::Key_Right, false);
  SendKey(QEvent::KeyRelease, Qt::Key_Right, true);
  SendKey(QEvent::KeyPress, Qt::Key_Right, true);
  SendKey(QEvent::KeyRelease, Qt::Key_Right, true);
  SendKey(QEvent::KeyPress, Qt::Key_Right, true);
  SendKey(QEvent::KeyRelease, Qt::Key_Right, false);
  EXPECT_EQ(seen_, (std::vector<int>{1, 2, 3, 3}));
}

TEST_F(TrackBarTest, KeysThatDoNothingDoNotNotify) {
  QTest::keyClick(&bar_, Qt::Key_A);
  QTest::keyClick(&bar_, Qt::Key_Shift);
  EXPECT_TRUE(seen_.empty());
}

TEST_F(TrackBarTest, PageKeysStepByPage) {
  QTest::keyClick(&bar_, Qt::Key_PageUp);
  QTest::keyClick(&bar_, Qt::Key_End);
  QTest::keyClick(&bar_, Qt::Key_PageUp);
  EXPECT_EQ(seen_, (std::vector<int>{5, 5, 20, 20, 20, 20}));
}

TEST_F(TrackBarTest, ClickOnTheGroovePagesThenReleaseNotifies) {
  const QPoint rightEnd(bar_.width() - 3, bar_.HandleRect().center().y());
  QTest::mousePress(&bar_, Qt::LeftButton, Qt::NoModifier, rightEnd);
  EXPECT_EQ(seen_, (std::vector<int>{5}));
  QTest::mouseRelease(&bar_, Qt::LeftButton, Qt::NoModifier, rightEnd);
  EXPECT_EQ(seen_, (std::vector<int>{5, 5}));
}

TEST_F(TrackBarTest, HeldClickOnTheGrooveNotifiesEveryRepeat) {
  // The pages repeat until the handle reaches the mouse; the timer that keeps
  // running after that is no step.
  const QPoint rightEnd(bar_.width() - 3, bar_.HandleRect().center().y());
  QTest::mousePress(&bar_, Qt::LeftButton, Qt::NoModifier, rightEnd);
  QTest::qWait(900);  // past the repeat delay
  const std::vector<int> held = seen_;
  QTest::mouseRelease(&bar_, Qt::LeftButton, Qt::NoModifier, rightEnd);

  ASSERT_GE(held.size(), 2u);
  EXPECT_EQ(held[0], 5);
  for (std::size_t i = 1; i < held.size(); ++i) EXPECT_GT(held[i], held[i - 1]) << i;
  EXPECT_EQ(seen_.size(), held.size() + 1);
  EXPECT_EQ(seen_.back(), held.back());
}

TEST_F(TrackBarTest, DragNotifiesEachPositionChangeAndTheRelease) {
  const QPoint grip = bar_.HandleRect().center();
  QTest::mousePress(&bar_, Qt::LeftButton, Qt::NoModifier, grip);
  EXPECT_TRUE(seen_.empty());
  QTest::mouseMove(&bar_, grip + QPoint(60, 0));
  QTest::mouseMove(&bar_, grip + QPoint(60, 0));  // no change of position
  QTest::mouseMove(&bar_, grip + QPoint(150, 0));
  QTest::mouseMove(&bar_, grip + QPoint(5000, 0));
  QTest::mouseRelease(&bar_, Qt::LeftButton, Qt::NoModifier, grip + QPoint(5000, 0));

  ASSERT_EQ(seen_.size(), 4u);
  EXPECT_GT(seen_[0], 0);
  EXPECT_GT(seen_[1], seen_[0]);
  EXPECT_EQ(seen_[2], 20);
  EXPECT_EQ(seen_[3], 20);
}

TEST_F(TrackBarTest, ClickOnTheHandleNotifiesOnlyAtRelease) {
  const QPoint grip = bar_.HandleRect().center();
  QTest::mouseClick(&bar_, Qt::LeftButton, Qt::NoModifier, grip);
  EXPECT_EQ(seen_, (std::vector<int>{0}));
}

TEST_F(TrackBarTest, EveryWheelNotchIsAStepEvenAtTheEnd) {
  SendWheel(120);
  SendWheel(240);
  SendWheel(60);
  EXPECT_EQ(seen_, (std::vector<int>{1, 2, 3}));
  SendWheel(60);  // completes a notch
  EXPECT_EQ(seen_, (std::vector<int>{1, 2, 3, 4}));
  bar_.SetPosition(0);
  seen_.clear();
  SendWheel(-120);
  EXPECT_EQ(seen_, (std::vector<int>{0}));
}

TEST_F(TrackBarTest, HandlerThatSetsThePositionIsNotifiedAgain) {
  // The player moves the bar from inside its own notification; the nested
  // change notifies once, and setting it again to the same place does not.
  int calls = 0;
  QObject::connect(&bar_, &TrackBar::changed, [&] {
    ++calls;
    bar_.SetPosition(10);
  });
  QTest::keyPress(&bar_, Qt::Key_Right);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(bar_.Position(), 10);
}

TEST(TrackBarLook, TicksBelowAtEveryStepByDefault) {
  TrackBar bar;
  EXPECT_EQ(bar.orientation(), Qt::Horizontal);
  EXPECT_EQ(bar.tickPosition(), QSlider::TicksBelow);
  EXPECT_EQ(bar.tickInterval(), 1);
  bar.SetTickMarks(QSlider::TicksAbove, 5);
  EXPECT_EQ(bar.tickPosition(), QSlider::TicksAbove);
  EXPECT_EQ(bar.tickInterval(), 5);
}

// Playback moves the bar every frame. It repaints nothing while the handle
// stays on the same pixels, and otherwise where the handle was and where it
// is now, not the whole bar.
class PaintCountingBar : public ProbeBar {
 public:
  int paints = 0;
  QRegion painted;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    painted += event->region();
    TrackBar::paintEvent(event);
  }
};

TEST(TrackBarPaint, RepaintsOnlyWhereTheHandleMoved) {
  PaintCountingBar bar;
  bar.resize(369, 25);
  bar.SetMaximum(2000);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  QApplication::processEvents();

  const auto moveTo = [&bar](int position) {
    bar.paints = 0;
    bar.painted = QRegion();
    bar.SetPosition(position);
    QApplication::processEvents();
  };
  moveTo(1);  // a fifth of a pixel
  EXPECT_EQ(bar.paints, 0);

  const QRect before = bar.HandleRect();
  moveTo(600);
  EXPECT_EQ(bar.paints, 1);
  EXPECT_TRUE((QRegion(before) - bar.painted).isEmpty());
  EXPECT_TRUE((QRegion(bar.HandleRect()) - bar.painted).isEmpty());
  EXPECT_LT(bar.painted.boundingRect().width(), bar.width());

  bar.painted = QRegion();
  bar.SetMaximum(100);  // anything but the position repaints the whole bar
  QApplication::processEvents();
  EXPECT_EQ(bar.painted.boundingRect(), bar.rect());
}

// The stretch marked for export shades the bar behind its groove, from the
// first position's column to the last's, and moves nothing else.
TEST(TrackBarPaint, TheMarkedStretchIsShadedBehindTheGroove) {
  ProbeBar bar;
  bar.resize(369, 25);
  bar.SetMaximum(368);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  QApplication::processEvents();  // the window activated: the ticks take their colour
  const QImage plain = bar.grab().toImage();
  const QRect handle = bar.HandleRect();

  bar.SetMarked(std::pair{300, 100});  // in either order
  EXPECT_EQ(bar.Marked(), (std::pair{100, 300}));
  const QImage marked = bar.grab().toImage();
  EXPECT_EQ(bar.HandleRect(), handle);
  const QColor shade(255, 214, 90);
  const auto shaded = [&](const QImage& image, int x) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) count += image.pixelColor(x, y) == shade ? 1 : 0;
    return count;
  };
  const QRect rect = bar.MarkedRect();
  ASSERT_FALSE(rect.isEmpty());
  for (const int x : {rect.left() + 1, (rect.left() + rect.right()) / 2, rect.right() - 1}) {
    EXPECT_GT(shaded(marked, x), 1) << x;
    EXPECT_EQ(shaded(plain, x), 0) << x;
  }
  for (const int x : {rect.left() - 3, rect.right() + 3, 2, bar.width() - 3}) EXPECT_EQ(shaded(marked, x), 0) << x;
  // Outside the shade the bar is drawn as before, the handle included.
  for (const int x : {2, 40, bar.width() - 3}) {
    for (int y = 0; y < bar.height(); ++y) ASSERT_EQ(marked.pixelColor(x, y), plain.pixelColor(x, y)) << x << "," << y;
  }
  // The columns follow the positions: 100 and 300 of 368 stand near those
  // fractions of the groove.
  EXPECT_NEAR(rect.left(), 100 * bar.width() / 368, 12);
  EXPECT_NEAR(rect.right(), 300 * bar.width() / 368, 12);

  bar.SetMarked(std::nullopt);
  EXPECT_TRUE(bar.MarkedRect().isEmpty());
  EXPECT_TRUE(bar.grab().toImage() == plain);
}

}  // namespace
}  // namespace kesto::desktop
