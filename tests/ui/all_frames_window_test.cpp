// The main window's "显示全部帧" (key A) on a card whose index was written
// three frames before the recorder stopped: the caption and the item say
// which numbering is shown, End shows the newest frame and Home the oldest,
// "索引之外" stands in the status line beside a frame outside the
// recording's own numbering, the timeline marks those frames, and the
// activity search reads by the numbering shown.
#include <QAction>
#include <QApplication>
#include <QLabel>

#include "player/texts.h"
#include "tests/support/recorder_card.h"
#include "tests/ui/window_fixture.h"

namespace kesto::ui::testing {
namespace {

class AllFramesWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    form1_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form1_));
    ASSERT_TRUE(QTest::qWaitForWindowActive(form1_));
  }
  // The survey's progress dialog may have taken the activation meanwhile.
  void Press(QKeySequence key) {
    form1_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form1_));
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form1_;
    QTest::keySequence(target, key);
  }
  bool OutsideShown() const { return !form1_->OutsideIndexNote->isHidden(); }
};

TEST_F(AllFramesWindowTest, AShowsEveryFrameAndTheCaptionTheStatusLineAndTheTimelineSaySo) {
  // 34 frames stamped 0 to 33 s round two files of ten slots, the index
  // written after 31: 14 frames numbered, 20 on the card.
  kesto::testing::Card card;
  kesto::testing::Record(card, 2, 10, 34, 0);
  card.Index = kesto::testing::IndexAfter(2, 10, 31);
  const std::string folder = root_ + "card/";
  fs::create_directories(folder);
  ASSERT_TRUE(kesto::testing::WriteCard(folder, card));
  Open(folder);
  const QString ownCaption = form1_->windowTitle();
  ASSERT_EQ(Player().TotalFrames(), 14);
  EXPECT_FALSE(form1_->AllFramesItem->isChecked());
  EXPECT_TRUE(form1_->N3->actions().contains(form1_->AllFramesItem));
  EXPECT_EQ(form1_->AllFramesItem->text().toStdString(), player::texts::AllFramesItemText);

  Press(Qt::Key_A);
  ASSERT_NE(Player().AllFramesShown(), nullptr);
  EXPECT_TRUE(form1_->AllFramesItem->isChecked());
  EXPECT_EQ(Player().TotalFrames(), 20);
  EXPECT_EQ(form1_->windowTitle(), ownCaption + "（显示全部帧）");
  EXPECT_EQ(form1_->Timeline1->OutsideIndex().size(), 6u);
  // The activity search reads by the numbering shown.
  ASSERT_TRUE(QTest::qWaitFor([this] { return Player().Activity() != nullptr; }, 20000));
  EXPECT_EQ(Player().Activity()->Track.Size(), 20);

  Press(Qt::Key_End);
  EXPECT_EQ(FrameText(), "19");
  // The stamps read beside the window are read by it too.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !form1_->ReadingStamps() && Player().HasStampIndex(); }, 20000));
  const auto newest = Player().CurrentStamp();
  ASSERT_TRUE(newest.has_value());
  EXPECT_EQ(Player().FrameNearTime(*newest), 19);
  EXPECT_TRUE(OutsideShown());
  EXPECT_EQ(form1_->OutsideIndexNote->text().toStdString(), player::texts::OutsideIndexText);
  Press(Qt::Key_Home);
  EXPECT_EQ(FrameText(), "0");
  EXPECT_TRUE(OutsideShown());
  Press(Qt::Key_Right);
  Press(Qt::Key_Right);
  EXPECT_EQ(FrameText(), "2");  // the recording's own frame 0
  EXPECT_FALSE(OutsideShown());

  // Back: the same frame in the recording's numbering.
  Press(Qt::Key_A);
  EXPECT_EQ(Player().AllFramesShown(), nullptr);
  EXPECT_FALSE(form1_->AllFramesItem->isChecked());
  EXPECT_EQ(form1_->windowTitle(), ownCaption);
  EXPECT_EQ(FrameText(), "0");
  EXPECT_TRUE(form1_->Timeline1->OutsideIndex().empty());
  ASSERT_TRUE(QTest::qWaitFor([this] { return Player().Activity() != nullptr; }, 20000));
  EXPECT_EQ(Player().Activity()->Track.Size(), 14);
  EXPECT_TRUE(boxes_.Records().empty());
}

}  // namespace
}  // namespace kesto::ui::testing
