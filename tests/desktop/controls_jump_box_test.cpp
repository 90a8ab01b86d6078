// The jump box: its places, its number, its notifications and how it refuses
// to be left half filled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>
#include <string>

#include "desktop/jump_box.h"
#include "desktop/message_box.h"

namespace kesto::desktop {
namespace {

// The text of the seven places beside the number it must read as, or nullopt where the places hold
// no number.
struct NumberCase {
  const char* places;
  std::optional<int> number;
};

// Empty places may stand only before the digits: "___1234" reads as 1234, but "12_____" stops
// short of the last place and "__1_234" has a gap, so neither is a number.
TEST(JumpBoxNumber, FilledRunMustEndAtTheLastPlace) {
  const NumberCase cases[] = {
      {"0000000", 0},        {"______0", 0},          {"0001234", 1234},
      {"___1234", 1234},     {"9999999", 9999999},    {"1000000", 1000000},
      {"_______", std::nullopt}, {"12_____", std::nullopt}, {"123456_", std::nullopt},
      {"__1_234", std::nullopt}, {"1_____2", std::nullopt},
  };
  JumpBox box;
  for (const auto& c : cases) {
    EXPECT_EQ(JumpBoxNumber(QString::fromLatin1(c.places)), c.number) << c.places;
    // Text that already has seven places is kept as it is, gaps included, so the box and the free
    // function must agree on the same input.
    box.SetText(QString::fromLatin1(c.places));
    EXPECT_EQ(box.Text(), QString::fromLatin1(c.places));
    EXPECT_EQ(box.Number(), c.number) << c.places;
  }
}

// Shorter text is padded with empty places on its left, so "123" becomes "____123". Longer text
// loses its tail: "12345678" keeps "1234567". A null string empties every place.
TEST(JumpBoxText, ProgramTextFillsFromTheRight) {
  JumpBox box;
  EXPECT_EQ(box.Text(), QStringLiteral("_______"));
  box.SetText(QStringLiteral("0"));
  EXPECT_EQ(box.Text(), QStringLiteral("______0"));
  box.SetText(QStringLiteral("123"));
  EXPECT_EQ(box.Text(), QStringLiteral("____123"));
  box.SetText(QStringLiteral("12345678"));
  EXPECT_EQ(box.Text(), QStringLiteral("1234567"));
  box.SetText(QString());
  EXPECT_EQ(box.Text(), QStringLiteral("_______"));
}

// Puts the box and a second field in one active window, so that focus can really move between
// them. Each test starts with "0000000", the cursor before the first place and an empty seen_,
// which then collects the box's text at each notification.
class JumpBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window_);
    // Adding the widgets to the window's layout makes the window their parent, and it deletes
    // them; the fixture must not.
    layout->addWidget(box_);
    layout->addWidget(other_);
    box_->SetText(QStringLiteral("0000000"));
    window_.show();
    window_.activateWindow();
    // Focus is only given in an active window, so the focus calls below have to wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    box_->setFocus(Qt::OtherFocusReason);
    box_->setCursorPosition(0);
    // Connected last, so that the starting text set above is not counted in seen_.
    QObject::connect(box_, &JumpBox::changed, [this] { seen_.push_back(box_->Text()); });
  }

  // Moves the focus the way Tab would and lets the box answer.
  void LeaveBox() {
    // The events are processed after the focus moves because the box may answer only from the
    // event loop; focus and messages are to be checked after this returns.
    other_->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
  }

  QWidget window_;
  JumpBox* box_ = new JumpBox;
  QLineEdit* other_ = new QLineEdit;
  MessageBoxCapture boxes_;
  QStringList seen_;
};

// The one message expected for a refusal, whether the box is left or Enter is pressed.
const MessageBoxRecord InvalidInputBox{
    nullptr, QStringLiteral("Invalid input value.  Use escape key to abandon changes."),
    QStringLiteral("Kesto-Player"), MessageIcon::Error, QString()};

// What counts is the padded text, not the number: "0" turns "0000000" into "______0" and notifies
// though both read as 0, while "______0" after it changes nothing.
TEST_F(JumpBoxTest, ProgramTextNotifiesOnlyWhenItDiffers) {
  box_->SetText(QStringLiteral("0000000"));
  box_->SetText(QStringLiteral("0"));
  box_->SetText(QStringLiteral("______0"));
  EXPECT_EQ(seen_, QStringList{QStringLiteral("______0")});
}

// The "x" is dropped without moving the cursor, so the 3 lands on the third place and three
// notifications come from four keys.
TEST_F(JumpBoxTest, DigitsAreTypedOverThePlacesOneNotificationEach) {
  QTest::keyClicks(box_, QStringLiteral("12x3"));
  EXPECT_EQ(seen_, (QStringList{QStringLiteral("1000000"), QStringLiteral("1200000"),
                                QStringLiteral("1230000")}));
  EXPECT_EQ(box_->cursorPosition(), 3);
  QTest::keyClick(box_, Qt::Key_End);
  QTest::keyClick(box_, Qt::Key_9);  // no place left
  EXPECT_EQ(box_->Text(), QStringLiteral("1230000"));
  EXPECT_EQ(seen_.size(), 3);
}

TEST_F(JumpBoxTest, BackspaceAndDeleteEmptyPlaces) {
  box_->setCursorPosition(3);
  // Backspace empties the place before the cursor and steps back onto it; Delete empties the place
  // after the cursor and stays. No other digit shifts.
  QTest::keyClick(box_, Qt::Key_Backspace);
  EXPECT_EQ(box_->Text(), QStringLiteral("00_0000"));
  EXPECT_EQ(box_->cursorPosition(), 2);
  QTest::keyClick(box_, Qt::Key_Delete);  // already empty: no change
  box_->setCursorPosition(5);
  QTest::keyClick(box_, Qt::Key_Delete);
  EXPECT_EQ(box_->Text(), QStringLiteral("00_00_0"));
  EXPECT_EQ(box_->cursorPosition(), 5);
  EXPECT_EQ(seen_, (QStringList{QStringLiteral("00_0000"), QStringLiteral("00_00_0")}));
}

TEST_F(JumpBoxTest, TypingOverASelectionEmptiesTheRestOfIt) {
  // Places 1 to 4, counted from 0: the 7 takes the first of them and the other three become empty,
  // which leaves a gap and so no number.
  box_->setSelection(1, 4);
  QTest::keyClick(box_, Qt::Key_7);
  EXPECT_EQ(box_->Text(), QStringLiteral("07___00"));
  EXPECT_EQ(box_->Number(), std::nullopt);
}

TEST_F(JumpBoxTest, PasteCannotBreakThePlaces) {
  QTest::keySequence(box_, QKeySequence::Paste);
  QTest::keySequence(box_, QKeySequence::Cut);
  QTest::keySequence(box_, QKeySequence::Undo);
  EXPECT_EQ(box_->Text(), QStringLiteral("0000000"));
  EXPECT_TRUE(seen_.isEmpty());
}

TEST_F(JumpBoxTest, EscapeBringsBackTheTextBeforeTheEdit) {
  box_->SetText(QStringLiteral("0000123"));
  box_->setCursorPosition(0);
  // Drops the notification of the program's own text, leaving two for the digits and one for
  // Escape.
  seen_.clear();
  QTest::keyClicks(box_, QStringLiteral("98"));
  QTest::keyClick(box_, Qt::Key_Escape);
  EXPECT_EQ(box_->Text(), QStringLiteral("0000123"));
  EXPECT_EQ(seen_.back(), QStringLiteral("0000123"));
  EXPECT_EQ(seen_.size(), 3);
  EXPECT_FALSE(box_->isModified());
  QTest::keyClick(box_, Qt::Key_Escape);  // nothing to abandon
  EXPECT_EQ(seen_.size(), 3);
}

// "_000000" would read as the number 0, yet after an edit leaving by Tab asks for every place to
// be filled.
TEST_F(JumpBoxTest, LeavingWithAnEmptyPlaceAfterAnEditIsRefused) {
  QTest::keyClick(box_, Qt::Key_Delete);
  LeaveBox();
  EXPECT_EQ(QApplication::focusWidget(), box_);
  ASSERT_EQ(boxes_.Records().size(), 1u);
  EXPECT_EQ(boxes_.Records()[0], InvalidInputBox);

  // Escape abandons the edit; then the box may be left.
  QTest::keyClick(box_, Qt::Key_Escape);
  LeaveBox();
  EXPECT_EQ(QApplication::focusWidget(), other_);
  EXPECT_EQ(boxes_.Records().size(), 1u);
}

TEST_F(JumpBoxTest, EnterWithAGapBetweenDigitsAfterAnEditIsRefused) {
  box_->setCursorPosition(1);
  QTest::keyClick(box_, Qt::Key_Delete);  // "0_00000"
  QTest::keyClick(box_, Qt::Key_Return);
  ASSERT_EQ(boxes_.Records().size(), 1u);
  EXPECT_EQ(boxes_.Records()[0], InvalidInputBox);
  EXPECT_TRUE(box_->hasFocus());
  // The refusal left the cursor on the gap, so one digit makes "0500000" and Enter passes without
  // a second message.
  QTest::keyClick(box_, Qt::Key_5);  // completes the places again
  QTest::keyClick(box_, Qt::Key_Return);
  EXPECT_EQ(boxes_.Records().size(), 1u);
}

// The first digit typed over the selection empties the rest, so "123" stands as "123____" until
// Enter moves it right to "____123". With no digit at all there is nothing to move, and Enter is
// refused.
TEST_F(JumpBoxTest, EnterTakesAShorterNumberTypedFromTheLeft) {
  const struct {
    const char* typed;  // over the whole box selected, then Enter
    const char* places;  // what the box holds after Enter
    bool refused;
  } cases[] = {
      {"123", "____123", false},  {"5", "______5", false},       {"000042", "_000042", false},
      {"", "_______", true},      {"1234567", "1234567", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes_.Clear();
    box_->SetText(QStringLiteral("0000000"));
    // An accepted Enter in the case before gave the focus away, so it is taken back here.
    box_->setFocus(Qt::OtherFocusReason);
    box_->selectAll();
    if (*c.typed == '\0') {
      QTest::keyClick(box_, Qt::Key_Delete);
    } else {
      QTest::keyClicks(box_, QString::fromLatin1(c.typed));
    }
    // From here seen_ holds only what Enter itself causes.
    seen_.clear();
    QTest::keyClick(box_, Qt::Key_Return);
    EXPECT_EQ(box_->Text(), QString::fromLatin1(c.places));
    EXPECT_EQ(boxes_.Records().size(), c.refused ? 1u : 0u);
    if (c.refused) {
      // Abandons the refused edit, so that it does not carry over into the next case.
      QTest::keyClick(box_, Qt::Key_Escape);
      continue;
    }
    // One notification, with the number in place; the window has the keys again.
    const bool moved = std::string(c.typed).size() < 7;
    // Fewer than seven digits have to move, which changes the text once; seven are already in
    // place, so Enter notifies nothing.
    EXPECT_EQ(seen_, moved ? QStringList{QString::fromLatin1(c.places)} : QStringList{});
    EXPECT_EQ(box_->Number(), JumpBoxNumber(QString::fromLatin1(c.places)));
    EXPECT_FALSE(box_->hasFocus());
  }
}

// Text set by the program is no edit, so the six empty places of "______0" are not held against
// it.
TEST_F(JumpBoxTest, EmptyPlacesSetByTheProgramMayBeLeft) {
  box_->SetText(QStringLiteral("0"));
  QTest::keyClick(box_, Qt::Key_Return);
  LeaveBox();
  EXPECT_EQ(QApplication::focusWidget(), other_);
  EXPECT_TRUE(boxes_.Records().empty());
}

TEST_F(JumpBoxTest, SwitchingWindowsDoesNotCountAsLeaving) {
  QTest::keyClick(box_, Qt::Key_Delete);
  // The box holds the same "_000000" that Tab may not leave; only the reason of the focus change
  // differs.
  QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(box_, &out);
  QCoreApplication::processEvents();
  EXPECT_TRUE(boxes_.Records().empty());
}

TEST_F(JumpBoxTest, ClosingTheWindowDoesNotCountAsLeaving) {
  QTest::keyClick(box_, Qt::Key_Delete);
  window_.close();
  QCoreApplication::processEvents();
  EXPECT_TRUE(boxes_.Records().empty());
}

// Leaving with "4000000" accepts it, so a later Escape goes back to that text and not to the
// "0000000" before it.
TEST_F(JumpBoxTest, CompleteEditThatWasLeftIsNoLongerAbandoned) {
  QTest::keyClick(box_, Qt::Key_4);
  LeaveBox();
  EXPECT_EQ(QApplication::focusWidget(), other_);
  box_->setFocus(Qt::TabFocusReason);
  // Also drops any selection made by the Tab focus, so that Delete empties one place only.
  box_->setCursorPosition(1);
  QTest::keyClick(box_, Qt::Key_Delete);
  QTest::keyClick(box_, Qt::Key_Escape);
  EXPECT_EQ(box_->Text(), QStringLiteral("4000000"));
  EXPECT_TRUE(boxes_.Records().empty());
}

TEST_F(JumpBoxTest, ResetFromInsideTheHandlerReentersOnceThenStops) {
  // The player's jump sets "0" when the number is out of range; with no frames
  // even 0 is out of range, and the second reset no longer changes the text.
  const int totalFrames = 0;
  QStringList handled;
  QObject::connect(box_, &JumpBox::changed, [&] {
    handled.push_back(box_->Text());
    const auto n = box_->Number();
    // Runs inside the notification: 9000000 is out of range, so "0" is set and the handler is
    // entered again with "______0". 0 >= 0 sets "0" once more, but the text stays the same and no
    // third call follows.
    if (n && *n >= totalFrames) box_->SetText(QStringLiteral("0"));
  });
  QTest::keyClick(box_, Qt::Key_9);
  EXPECT_EQ(handled, (QStringList{QStringLiteral("9000000"), QStringLiteral("______0")}));
  EXPECT_EQ(box_->Text(), QStringLiteral("______0"));
  // The reset came from the program, so the box may be left as it is.
  LeaveBox();
  EXPECT_EQ(QApplication::focusWidget(), other_);
  EXPECT_TRUE(boxes_.Records().empty());
}

}  // namespace
}  // namespace kesto::desktop
