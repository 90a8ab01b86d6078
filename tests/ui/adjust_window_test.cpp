// Looking closely in the main window: J opens the adjustments' panel beside
// it, not modal; its controls change the drawn picture as the adjustments
// change the decoded frame, the line over the picture says which are on,
// "恢复原样" puts the picture back; Shift+S saves the part shown at a zoom.
#include <QApplication>
#include <QSettings>
#include <functional>

#include "imaging/adjustments.h"
#include "imaging/jpeg_picture.h"
#include "player/texts.h"
#include "tests/support/png_reading.h"
#include "tests/ui/window_fixture.h"
#include "ui/adjust_panel.h"

namespace kesto::ui::testing {
namespace {

// Checks the adjustments' panel and the saving of a zoomed view against pictures the tests work
// out themselves. SetUp clears the settings, waits until the window is active and opens a short
// recording; Press then sends keys as a user would. Decoded turns a recorded JPEG into plain
// pixels, a test applies the expected adjustments to a copy, and ExpectShown compares that with
// what Image1 has drawn. The settings must be cleared before the recording is opened, so that
// nothing kept by an earlier test affects the drawing.
class AdjustWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    QSettings().clear();
    form1_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form1_));
    Open(WriteRecording(3, 3));
  }

  // Keys go to the control that has the focus, and to the main window only when none has it, so a
  // shortcut is tested from wherever the focus happens to be.
  void Press(QKeySequence key) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form1_;
    QTest::keySequence(target, key);
  }

  // Frame n decoded at its own size.
  imaging::RgbImage Decoded(int n) const {
    // The checks here are EXPECT, since a fatal ASSERT cannot be used in a function that returns a
    // value.
    imaging::JpegPicture picture;
    EXPECT_TRUE(picture.LoadBytes(jpegs_[n].Jpeg.data(), jpegs_[n].Jpeg.size()));
    imaging::RgbImage decoded(picture.Width(), picture.Height());
    EXPECT_TRUE(picture.Draw(decoded.View()).ok);
    return decoded;
  }

  // Whether the surface shows picture at one recorded pixel a screen pixel,
  // as the first size does.
  void ExpectShown(const imaging::RgbImage& picture, const char* what) const {
    // The size is asserted first because the comparison maps frame pixel (x, y) straight to the
    // surface, offset by the drawn area's corner; at another scale the two would not correspond. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    const QImage& surface = form1_->Image1->Surface();
    const QRect drawn = form1_->Image1->View().DrawnArea();
    ASSERT_EQ(drawn.size(), QSize(picture.Width, picture.Height)) << what;
    int differing = 0;
    // A sample is enough: every seventh row and every fifth column. A pixel counts once however
    // many of its channels differ, and no tolerance is allowed.
    for (int y = 0; y < picture.Height; y += 7) {
      for (int x = 0; x < picture.Width; x += 5) {
        const QRgb shown = surface.pixel(drawn.x() + x, drawn.y() + y);
        const std::uint8_t* want = picture.Row(y) + x * 3;
        differing += qRed(shown) != want[0] || qGreen(shown) != want[1] || qBlue(shown) != want[2];
      }
    }
    EXPECT_EQ(differing, 0) << what;
  }
};

TEST_F(AdjustWindowTest, ThePanelsControlsChangeThePictureAsTheAdjustmentsDo) {
  // The panel does not exist until it is first asked for, so its pointer is fetched after the key
  // press.
  ASSERT_EQ(form1_->Adjuster(), nullptr);
  Press(Qt::Key_J);
  AdjustPanel* panel = form1_->Adjuster();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // the main window goes on
  EXPECT_FALSE(form1_->AdjustedLine->isVisible());

  const imaging::RgbImage plain = Decoded(0);
  ExpectShown(plain, "as recorded");
  imaging::Adjustments adjust;
  adjust.Brightness = 40;
  panel->Brightness->setValue(40);
  // The adjustments work in place, so each expected picture is made from a copy and plain stays
  // usable for the later comparisons.
  ExpectShown([&] {
    imaging::RgbImage picture = plain;
    imaging::ApplyAdjustments(adjust, picture);
    return picture;
  }(), "brightness");
  EXPECT_TRUE(form1_->AdjustedLine->isVisible());
  EXPECT_EQ(form1_->AdjustedLine->text(), QString::fromUtf8("已调整：亮度"));

  // adjust still holds the brightness of 40, so the picture expected next has all three
  // adjustments together.
  adjust.AutoLevels = true;
  adjust.Gamma = 1.6;
  panel->AutoLevels->setChecked(true);
  panel->Gamma->setValue(1.6);
  panel->Average->setValue(2);
  EXPECT_EQ(Player().AverageCount(), 2);
  // The line has an order of its own: automatic levels come before brightness although they were
  // switched on later.
  EXPECT_EQ(form1_->AdjustedLine->text(), QString::fromUtf8("已调整：自动色阶，亮度，伽马，平均 2 帧"));
  // Averaging goes back to one frame before the pixels are compared, because the expected picture
  // is made from frame 0 alone.
  panel->Average->setValue(1);
  ExpectShown([&] {
    imaging::RgbImage picture = plain;
    imaging::ApplyAdjustments(adjust, picture);
    return picture;
  }(), "auto-levels, brightness, gamma");

  panel->Smooth->setChecked(true);
  EXPECT_TRUE(form1_->Image1->Smooth());

  QTest::mouseClick(panel->Reset, Qt::LeftButton);
  EXPECT_FALSE(form1_->AdjustedLine->isVisible());
  // The controls are checked as well as the picture, since a panel still showing old values would
  // no longer match what is drawn.
  EXPECT_EQ(panel->Brightness->value(), 0);
  EXPECT_FALSE(panel->AutoLevels->isChecked());
  ExpectShown(plain, "put back");
}

TEST_F(AdjustWindowTest, EachControlAloneDrawsItsAdjustment) {
  Press(Qt::Key_J);
  AdjustPanel* panel = form1_->Adjuster();
  ASSERT_NE(panel, nullptr);
  const imaging::RgbImage plain = Decoded(0);
  // Set moves the panel's control and Want makes the same change to a fresh set of adjustments, so
  // each case compares two separate routes to one picture.
  struct Case {
    const char* Name;
    std::function<void()> Set;
    std::function<void(imaging::Adjustments&)> Want;
  };
  const Case cases[] = {
      {"contrast", [&] { panel->Contrast->setValue(1.7); }, [](auto& a) { a.Contrast = 1.7; }},
      {"gamma", [&] { panel->Gamma->setValue(0.6); }, [](auto& a) { a.Gamma = 0.6; }},
      {"automatic levels", [&] { panel->AutoLevels->setChecked(true); }, [](auto& a) { a.AutoLevels = true; }},
      {"sharpening", [&] { panel->SharpenAmount->setValue(2); panel->SharpenRadius->setValue(2.5); },
       [](auto& a) { a.SharpenAmount = 2; a.SharpenRadius = 2.5; }},
  };
  for (const Case& c : cases) {
    c.Set();
    imaging::Adjustments adjust;
    c.Want(adjust);
    imaging::RgbImage picture = plain;
    imaging::ApplyAdjustments(adjust, picture);
    // If the adjustment left this frame unchanged, the next check would pass even with a control
    // that does nothing.
    ASSERT_NE(picture.Pixels, plain.Pixels) << c.Name;
    ExpectShown(picture, c.Name);
    // Resetting keeps the cases independent; otherwise the contrast of 1.7 would still be on when
    // gamma is tried.
    QTest::mouseClick(panel->Reset, Qt::LeftButton);
    ExpectShown(plain, c.Name);
  }
}

TEST_F(AdjustWindowTest, ShiftSSavesThePartShownAtAZoomAtTheFramesOwnPixels) {
  form1_->Image1->ShowPart(QRectF(40, 30, 100, 80));
  const auto visible = form1_->VisiblePart();
  ASSERT_TRUE(visible);
  // The part to save is compared with what Image1 reports as visible, not with the rectangle asked
  // for. It must cover that area out to whole pixels: a left edge at 39.5 would need an X of 39 or
  // less.
  const QRectF shown = form1_->Image1->VisibleFrame();
  EXPECT_LE(visible->X, shown.left());
  EXPECT_GE(visible->X + visible->Width, shown.right());
  // A part narrower than the 352-pixel frame proves the zoom took effect; the whole frame would
  // satisfy the two checks above.
  EXPECT_LT(visible->Width, 352);
  Press(QKeySequence(Qt::SHIFT | Qt::Key_S));
  ASSERT_EQ(boxes_.Records().size(), 1u);
  const std::string png = root_ + "capture/100401_090000_1.png";
  EXPECT_EQ(boxes_.Records()[0].text.toStdString(),
            player::texts::MainText(player::texts::TextKey::SavedToText) + png);
  const auto saved = kesto::testing::ReadPng(png);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width, visible->Width);
  // The expected pixels are cut from the decoded frame, so a picture saved at the screen's
  // enlarged size would fail.
  EXPECT_EQ(saved->height, visible->Height);
  EXPECT_EQ(saved->pixels,
            imaging::CroppedImage(Decoded(0), visible->X, visible->Y, visible->Width, visible->Height).Pixels);
  EXPECT_TRUE(fs::exists(png + ".json"));

  // The file menu's item does the same, under the next free name; the other
  // functions' item opens the panel.
  EXPECT_EQ(form1_->SaveViewItem->text(), QString::fromUtf8("保存当前画面…"));
  form1_->SaveViewItem->trigger();
  EXPECT_TRUE(fs::exists(root_ + "capture/100401_090000_2.png"));
  EXPECT_EQ(form1_->AdjustItem->text(), QString::fromUtf8("调整画面…"));
  // J is not pressed in this test, so the menu item itself has to create the panel.
  form1_->AdjustItem->trigger();
  ASSERT_NE(form1_->Adjuster(), nullptr);
  EXPECT_TRUE(form1_->Adjuster()->isVisible());
}

}  // namespace
}  // namespace kesto::ui::testing
