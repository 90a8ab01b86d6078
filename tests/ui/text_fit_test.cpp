// No text of the windows is cut: every label's text fits its box, and the
// frame rate's words fit their spin box, at the display's resolution. Run
// as it comes, and again at 144 dots an inch and at one and a half times
// the scale (tests/ui/CMakeLists.txt).
#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <algorithm>
#include <cmath>

#include "tests/ui/window_fixture.h"
#include "ui/check_window.h"
#include "ui/export_dialog.h"
#include "ui/go_to_time_dialog.h"

namespace kesto::ui::testing {
namespace {

// The labels of window whose text would not fit their box on one line.
QStringList CutLabels(QWidget* window) {
  QStringList cut;
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(window) || label->text().isEmpty() || label->wordWrap()) continue;
    const QFontMetrics metrics(label->font());
    const int room = label->contentsRect().width() - 2 * label->margin() - 2 * std::max(label->indent(), 0);
    for (const QString& line : label->text().split('\n')) {
      const int needed = metrics.horizontalAdvance(line);
      if (needed > room) {
        cut << QStringLiteral("%1 \"%2\": %3 > %4").arg(label->objectName(), line).arg(needed).arg(room);
      }
    }
  }
  return cut;
}

// The room a spin box leaves its text, and what its special text needs.
bool SpecialTextFits(QSpinBox* box, int& needed, int& room) {
  QStyleOptionSpinBox option;
  option.initFrom(box);
  option.frame = box->hasFrame();
  option.subControls = QStyle::SC_SpinBoxEditField;
  const QRect field = box->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, box);
  // And the cursor after them, which a line edit keeps in sight.
  needed = box->fontMetrics().horizontalAdvance(box->specialValueText()) + 2;
  // A line edit keeps a margin of its own on either side.
  room = field.width() - 2 * 2;
  return needed <= room;
}

using TextFitTest = WindowTest;

TEST_F(TextFitTest, TheMainAndClockWindowsLabelsFit) {
  Open(WriteRecording(3, 3));
  form1_->N4->trigger();
  for (QWidget* window : {static_cast<QWidget*>(form1_), static_cast<QWidget*>(form2_)}) {
    EXPECT_EQ(CutLabels(window), QStringList()) << window->objectName().toStdString();
  }
  EXPECT_EQ(form1_->Label8->text(), "Speed:");
  EXPECT_EQ(form1_->Label8->geometry(), QRect(376, 312, 51, 20));
}

// Each place shows whole, whatever it holds: a text wider than the box
// would scroll and cut the first place at the box's frame. The digits are
// blue on white; the columns at the frame's inner edge hold none of them.
TEST_F(TextFitTest, TheJumpBoxShowsItsSevenPlacesWhole) {
  desktop::JumpBox* box = form1_->MaskEdit1;
  for (const QChar c : QStringLiteral("0123456789_")) {
    box->SetText(QString(desktop::JumpBox::Places, c));
    const QImage shot = box->grab().toImage();
    const double scale = shot.devicePixelRatio();
    const int frame = static_cast<int>(std::ceil(box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) * scale));
    int first = -1, last = -1;
    for (int x = frame; x < shot.width() - frame; ++x) {
      for (int y = frame; y < shot.height() - frame; ++y) {
        const QRgb pixel = shot.pixel(x, y);
        if (qBlue(pixel) - qRed(pixel) > 80) {
          if (first < 0) first = x;
          last = x;
          break;
        }
      }
    }
    ASSERT_GE(first, 0) << QString(c).toStdString() << ": nothing drawn";
    EXPECT_GT(first, frame) << QString(c).toStdString() << ": the first place is cut";
    EXPECT_LT(last, shot.width() - frame - 1) << QString(c).toStdString() << ": the last place is cut";
  }
}

TEST_F(TextFitTest, TheDialogsTextsFit) {
  ExportDialog exporting(0, 10, 10, {}, form1_);
  exporting.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&exporting));
  EXPECT_EQ(CutLabels(&exporting), QStringList());
  int needed = 0, room = 0;
  EXPECT_TRUE(SpecialTextFits(exporting.Rate, needed, room)) << needed << " > " << room;

  GoToTimeDialog going(recording::StampTime{}, form1_);
  going.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&going));
  EXPECT_EQ(CutLabels(&going), QStringList());
}

TEST_F(TextFitTest, TheCheckWindowsTextsFit) {
  Open(WriteRecording(12, 10, "rec", 4));
  form1_->CheckItem->trigger();
  CheckWindow* check = form1_->Checker();
  ASSERT_NE(check, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([check] { return check->Finished(); }, 5000));
  EXPECT_EQ(CutLabels(check), QStringList());
}

}  // namespace
}  // namespace kesto::ui::testing
