// The main window on Qt's offscreen platform: layout, captions, guarded controls, the first picture.
#include <QDir>
#include <QFileDialog>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <chrono>
#include <vector>

#include "tests/support/frame_slots.h"
#include "tests/support/jpeg_test_support.h"
#include "tests/ui/window_fixture.h"
#include "ui/adjust_panel.h"
#include "ui/event_list.h"

namespace kesto::ui::testing {
namespace {

using desktop::MessageIcon;

// The picture area's pixels as a test image.
kesto::testing::Image SurfaceImage(const QImage& surface, QRect rect) {
  // RGB888 gives three bytes a pixel in the order red, green, blue, so each row can be copied as
  // it stands into the test image.
  const QImage part = surface.copy(rect).convertToFormat(QImage::Format_RGB888);
  kesto::testing::Image image;
  image.width = part.width();
  image.height = part.height();
  for (int y = 0; y < part.height(); ++y) {
    // QImage pads its rows to a multiple of four bytes: a part 353 pixels wide has 1059 bytes of
    // colour in a row of 1060. Taking width times three bytes from the start of each row leaves
    // the padding out; one copy of the whole buffer would carry it along.
    const auto* row = part.constScanLine(y);
    image.pixels.insert(image.pixels.end(), row, row + part.width() * 3);
  }
  return image;
}

// Frame n's slot JPEG decoded by djpeg.
std::optional<kesto::testing::Image> IndependentDecode(const std::string& folder, const writer::SlotSpec& slot) {
  // The same file name serves each call, so a later frame replaces an earlier one in that folder.
  // Callers take an empty result to mean that djpeg is missing, and skip.
  const std::string path = folder + "frame.jpg";
  kesto::testing::WriteBytes(path, slot.Jpeg);
  return kesto::testing::DjpegDecode(path);
}

using MainWindowTest = WindowTest;

TEST_F(MainWindowTest, ControlsStandWhereTheLayoutPutsThem) {
  struct Case {
    QWidget* control;
    QRect place;
  };
  const Case cases[] = {
      {form1_->Panel1, {10, 10, 360, 300}},   {form1_->Image1, {2, 4, 352, 288}},
      {form1_->TrackBar1, {0, 312, 369, 25}}, {form1_->Label8, {376, 312, 51, 20}},
      {form1_->TrackBar2, {432, 310, 129, 27}}, {form1_->BitBtn4, {376, 42, 49, 33}},
      {form1_->BitBtn2, {440, 35, 57, 46}},   {form1_->BitBtn5, {512, 42, 41, 33}},
      {form1_->Panel3, {376, 120, 185, 89}},  {form1_->Label9, {8, 24, 81, 16}},
      {form1_->MaskEdit1, {96, 16, 81, 28}},  {form1_->Label7, {8, 64, 81, 16}},
      {form1_->Label5, {96, 56, 82, 25}},     {form1_->Panel2, {376, 216, 185, 81}},
      {form1_->Label1, {16, 8, 161, 29}},     {form1_->Label2, {8, 48, 97, 25}},
      {form1_->Label3, {112, 48, 65, 25}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.control->geometry(), c.place) << c.control->objectName().toStdString();
  EXPECT_EQ(form1_->centralWidget()->size(), QSize(571, 343));
  // Under the client the timeline, then the status line, at the window's foot.
  const QRect client = form1_->centralWidget()->geometry();
  EXPECT_EQ(form1_->Timeline1->geometry(), QRect(0, client.bottom() + 1, 571, 72));
  EXPECT_EQ(form1_->StatusLine->geometry(), QRect(0, client.bottom() + 73, 571, 20));
  EXPECT_EQ(form1_->StatusLine->geometry().bottom() + 1, form1_->height());
  // Resizable and maximisable, never smaller than its first size.
  EXPECT_TRUE(form1_->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(form1_->minimumSize(), form1_->size());
  EXPECT_GT(form1_->maximumSize().width(), form1_->width());
}

TEST_F(MainWindowTest, StartsWithItsCaptionsAndEmptyTexts) {
  EXPECT_EQ(form1_->windowTitle(), "Kesto播放器");
  const std::pair<QString, QString> texts[] = {
      {form1_->N2->title(), "文件"},       {form1_->N8->text(), "打开文件"},
      {form1_->N9->text(), "打开收藏夹"},  {form1_->N3->title(), "其他功能"},
      {form1_->N4->text(), "同步时间"},    {form1_->N10->text(), "图片放大"},
      {form1_->N1->title(), "关于"},       {form1_->N5->text(), "版本:Pimola V3.5(2011/1/5)"},
      {form1_->N1->actions().value(1)->text(), "Kesto-Player " KESTO_VERSION},
      {form1_->BitBtn2->text(), "播放"},   {form1_->BitBtn4->text(), "-1"},
      {form1_->BitBtn5->text(), "+1"},     {form1_->Label7->text(), "总帧数"},
      {form1_->Label9->text(), "跳转至"},  {form1_->Label8->text(), "Speed:"},
      {form1_->Label5->text(), "0"},       {form1_->Label1->text(), "-------"},
      {form1_->Label2->text(), "----/--/--"}, {form1_->Label3->text(), "--:--:--"},
      {form1_->MaskEdit1->Text(), "0000000"},
  };
  for (const auto& [actual, expected] : texts) EXPECT_EQ(actual, expected);

  const std::pair<QWidget*, int> fontPixels[] = {
      {form1_->Label8, 16}, {form1_->BitBtn2, 16}, {form1_->BitBtn4, 16}, {form1_->Label9, 13},
      {form1_->MaskEdit1, 16}, {form1_->Label5, 19}, {form1_->Label1, 24}, {form1_->Label2, 13},
  };
  for (const auto& [control, pixels] : fontPixels) EXPECT_EQ(control->font().pixelSize(), pixels);
  EXPECT_EQ(form1_->BitBtn2->palette().color(QPalette::ButtonText), QColor(0, 0, 128));

  EXPECT_EQ(form1_->TrackBar1->Maximum(), 20);
  EXPECT_EQ(form1_->TrackBar1->Position(), 0);
  EXPECT_EQ(form1_->TrackBar2->Maximum(), 10);
  EXPECT_EQ(form1_->TrackBar2->Position(), 5);
  EXPECT_EQ(Player().Context().SpeedStep, 5);
  EXPECT_EQ(Player().Context().State, player::StateIdle);
  // The snapshot folder waits for the first snapshot.
  EXPECT_FALSE(fs::exists(root_ + "capture"));
  EXPECT_EQ(form1_->Image1->Surface().pixelColor(100, 100), QColor(Qt::white));
  EXPECT_TRUE(boxes_.Records().empty());

  EXPECT_EQ(form2_->windowTitle(), "Tavik Player");
  EXPECT_EQ(form2_->Button1->text(), "Express time");
  EXPECT_EQ(form2_->Label1->text(), "Label1");
  EXPECT_FALSE(form2_->isVisible());
  EXPECT_FALSE(form3_->isVisible());
}

TEST_F(MainWindowTest, GuardedControlsWithoutARecordingSayNotLoaded) {
  const std::pair<const char*, std::function<void()>> actions[] = {
      {"play", [&] { QTest::mouseClick(form1_->BitBtn2, Qt::LeftButton); }},
      {"-1", [&] { QTest::mouseClick(form1_->BitBtn4, Qt::LeftButton); }},
      {"+1", [&] { QTest::mouseClick(form1_->BitBtn5, Qt::LeftButton); }},
      {"picture", [&] { QTest::mouseClick(form1_->Image1, Qt::LeftButton); }},
      {"zoom", [&] { form1_->N10->trigger(); }},
      {"jump", [&] {
         form1_->MaskEdit1->setFocus();
         QTest::keyClick(form1_->MaskEdit1, Qt::Key_Home);
         QTest::keyClick(form1_->MaskEdit1, Qt::Key_5);
       }},
      {"bar", [&] { QTest::keyClick(form1_->TrackBar1, Qt::Key_Right); }},
  };
  for (const auto& [what, action] : actions) {
    SCOPED_TRACE(what);
    boxes_.Clear();
    action();
    ASSERT_FALSE(boxes_.Records().empty());
    for (const auto& box : boxes_.Records()) {
      EXPECT_EQ(box.text, "你还没加载文件呢！");
      EXPECT_EQ(box.caption, "Kesto播放器");
      EXPECT_EQ(box.icon, MessageIcon::Error);
      EXPECT_EQ(box.owner, form1_);
    }
  }
  EXPECT_FALSE(form3_->isVisible());
  EXPECT_FALSE(fs::exists(root_ + "capture"));

  boxes_.Clear();
  form1_->TrackBar2->SetPosition(9);  // the speed bar works without a recording
  EXPECT_EQ(Player().Context().SpeedStep, 1);
  EXPECT_TRUE(boxes_.Records().empty());
}

TEST_F(MainWindowTest, OpenShowsFrameZeroDecodedLikeAnIndependentDecoder) {
  const std::string folder = WriteRecording(5, 5);
  Open(folder);
  EXPECT_TRUE(boxes_.Records().empty());
  EXPECT_EQ(FrameText(), "0");
  EXPECT_EQ(form1_->Label2->text(), "2010/04/01");
  EXPECT_EQ(form1_->Label3->text(), "09:00:00");
  // The highest frame number, not the count: frames are numbered from 0, so five frames end at 4.
  // The bar has the same maximum, which for so short a recording gives each frame a step of its
  // own.
  EXPECT_EQ(form1_->Label5->text(), "4");
  EXPECT_EQ(form1_->TrackBar1->Maximum(), 4);

  QTest::mouseClick(form1_->BitBtn5, Qt::LeftButton);
  QTest::mouseClick(form1_->BitBtn5, Qt::LeftButton);
  EXPECT_EQ(FrameText(), "2");
  EXPECT_EQ(form1_->TrackBar1->Position(), 2);
  // jpegs_ holds the slots of the recording written last, in frame order, so index 2 is the very
  // JPEG the window should be showing.
  const auto expected = IndependentDecode(root_, jpegs_[2]);
  if (!expected) GTEST_SKIP() << "djpeg is not installed";
  const auto shown = SurfaceImage(form1_->Image1->Surface(), QRect(0, 0, 352, 288));
  // No tolerance at all: the picture area has the frame's own size, 352 by 288, so no scaling
  // comes between the decoder's output and the surface.
  EXPECT_EQ(kesto::testing::MaxDifference(shown, *expected), 0);
}

// Where the picture area, as the window paints it, differs from plain
// white; an empty rectangle when it is all white.
QRect MarkedPart(TForm1* form) {
  // Grabbing the panel, cut to Image1's place, takes in whatever lies over the picture as well,
  // which Image1's Surface() need not contain. The result is counted from Image1's corner, so it
  // can serve directly as a click position there.
  const QImage shown = form->Panel1->grab(form->Image1->geometry()).toImage();
  QRect marked;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      // Uniting with an empty rectangle gives the other one, so the first marked pixel starts the
      // box and later ones stretch it. Pixels at 100, 140 and 250, 150 give a box 151 wide and 11
      // high.
      if (shown.pixelColor(x, y) != QColor(Qt::white)) marked |= QRect(x, y, 1, 1);
    }
  }
  return marked;
}

TEST_F(MainWindowTest, AHintUntilARecordingOpensThenTheCaptionNamesItsFolder) {
  // Centred in the picture area, on its white.
  EXPECT_TRUE(form1_->NothingOpenHint->isVisible());
  EXPECT_EQ(form1_->NothingOpenHint->text(), "按 Ctrl+O 打开录像，或把录像文件夹拖到这里");
  const QRect hint = MarkedPart(form1_);
  ASSERT_FALSE(hint.isEmpty());
  EXPECT_LE(hint.height(), 40);
  EXPECT_NEAR(hint.center().x(), 352 / 2, 3);
  EXPECT_NEAR(hint.center().y(), 288 / 2, 3);
  // A click on it is a click on the picture.
  QTest::mouseClick(form1_->Image1, Qt::LeftButton, {}, hint.center());
  ASSERT_EQ(boxes_.Records().size(), 1u);
  EXPECT_EQ(boxes_.Records()[0].text, "你还没加载文件呢！");

  const std::string folder = WriteRecording(3, 3);
  Open(folder);
  EXPECT_FALSE(form1_->NothingOpenHint->isVisible());
  const QString caption = "Kesto播放器 - " + Shown(QDir(Q(folder)).absolutePath());
  EXPECT_EQ(form1_->windowTitle(), caption);
  EXPECT_FALSE(caption.endsWith('/'));
  EXPECT_EQ(Player().Context().State, player::StateLoaded);

  // Another recording, opened by its folder: its folder, however given.
  const std::string other = WriteRecording(3, 3, "other");
  form1_->GetPlayer().OpenPath(other.substr(0, other.size() - 1));
  EXPECT_EQ(form1_->windowTitle(), "Kesto播放器 - " + Shown(QDir(Q(other)).absolutePath()));
  // A file that is no recording leaves the caption as it was; the box keeps
  // the plain title.
  boxes_.Clear();
  { std::ofstream(root_ + "notes.tag") << "x"; }
  form1_->GetPlayer().OpenPath(root_ + "notes.tag");
  ASSERT_EQ(boxes_.Records().size(), 1u);
  EXPECT_EQ(boxes_.Records()[0].caption, "Kesto播放器");
  EXPECT_EQ(form1_->windowTitle(), "Kesto播放器 - " + Shown(QDir(Q(other)).absolutePath()));
  EXPECT_FALSE(form1_->NothingOpenHint->isVisible());
}

TEST_F(MainWindowTest, RealBarSwallowsTheNotificationAfterAStepThatKeptItStill) {
  // The index offers 1000 frames while only three are written, which is enough because the test
  // goes no further than frame 2. The large count is what makes several frames share one step of
  // the bar.
  Open(WriteRecording(1000, 3));
  QTest::mouseClick(form1_->BitBtn5, Qt::LeftButton);  // frame 1 is still bar step 0
  ASSERT_EQ(form1_->TrackBar1->Position(), 0);
  form1_->TrackBar1->setFocus();
  // One key stroke of the bar's own (Right belongs to the window's +1):
  // its step notification is swallowed, its release one moves.
  QTest::keyClick(form1_->TrackBar1, Qt::Key_Up);
  EXPECT_EQ(form1_->TrackBar1->Position(), 1);
  // Step 1 stands for frame 2 in this recording, as a step covers about 2.7 frames (frame 500 lies
  // at step 184). Had both notifications been swallowed, the bar would have moved and the frame
  // stayed at 1.
  EXPECT_EQ(Player().Context().CurrentFrame, 2);
}

TEST_F(MainWindowTest, TypingInTheJumpBoxJumpsAndResetsOutOfRange) {
  // 501 pictures, so that frame 500, the last one written, can be shown; the index still offers
  // frames up to 999.
  Open(WriteRecording(1000, 501));
  form1_->MaskEdit1->setFocus();
  QTest::keyClick(form1_->MaskEdit1, Qt::Key_Home);
  QTest::keyClicks(form1_->MaskEdit1, "00005");
  // Typed digits replace the ones in place: five keys over 0000000 leave the last two zeros, which
  // makes 500. The number stays 0 until the fifth key.
  EXPECT_EQ(form1_->MaskEdit1->Text(), "0000500");
  EXPECT_EQ(FrameText(), "500");
  EXPECT_EQ(form1_->TrackBar1->Position(), 184);

  QTest::keyClick(form1_->MaskEdit1, Qt::Key_Home);
  // Over 0000500 the first three zeros change nothing, so the last key alone takes the number out
  // of range.
  QTest::keyClicks(form1_->MaskEdit1, "0001");  // 1500: beyond the recording
  EXPECT_EQ(form1_->MaskEdit1->Text(), "______0");
  EXPECT_EQ(FrameText(), "0");
  EXPECT_EQ(Player().Context().CurrentFrame, 0);
  EXPECT_EQ(form1_->TrackBar1->Position(), 0);
  // A number out of range is answered by going back to frame 0 and resetting the box, not by a
  // message.
  EXPECT_TRUE(boxes_.Records().empty());
}

TEST_F(MainWindowTest, AClickElsewhereWhileAPlaceIsUnfilledStaysInTheBox) {
  Open(WriteRecording(10, 10));
  form1_->activateWindow();
  // A widget has the keyboard focus only while its window is active, and this test turns on the
  // box losing and regaining it, so it waits for the activation first.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form1_));
  form1_->MaskEdit1->setFocus();
  ASSERT_TRUE(form1_->MaskEdit1->hasFocus());
  QTest::keyClick(form1_->MaskEdit1, Qt::Key_Home);
  QTest::keyClick(form1_->MaskEdit1, Qt::Key_Delete);  // "_000000": a place left unfilled
  ASSERT_EQ(form1_->MaskEdit1->Text(), "_000000");

  const QString invalid = "Invalid input value.  Use escape key to abandon changes.";
  for (QPushButton* button : {form1_->BitBtn5, form1_->BitBtn2, form1_->BitBtn4}) {
    QTest::mouseClick(button, Qt::LeftButton);
    // Lets work queued by the change of focus run before the boxes are counted and the focus is
    // checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes_.Records().size(), 1u) << button->objectName().toStdString();
    EXPECT_EQ(boxes_.Records()[0].text, invalid);
    boxes_.Clear();
    EXPECT_TRUE(form1_->MaskEdit1->hasFocus());
    // An unmoved frame shows that the click did not step, and the unchanged caption below that it
    // did not start playback: the click is used up by the refusal to leave the box.
    EXPECT_EQ(Player().Context().CurrentFrame, 0);
    EXPECT_EQ(form1_->BitBtn2->text(), "播放");
  }

  // Once the edit is abandoned, the click does its own work.
  QTest::keyClick(form1_->MaskEdit1, Qt::Key_Escape);
  QTest::mouseClick(form1_->BitBtn5, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_TRUE(boxes_.Records().empty());
  EXPECT_EQ(Player().Context().CurrentFrame, 1);
}

TEST_F(MainWindowTest, PlaybackRunsToTheEndWithItsCaptionSwitch) {
  Open(WriteRecording(10, 10));
  form1_->TrackBar2->SetPosition(10);  // fastest
  QString captionWhilePlaying;
  QColor colourWhilePlaying;
  // The click that starts playback returns only when playback has ended, so the state in between
  // has to be read by a timer set beforehand. It fires from the events handled during playback and
  // stores what it sees for the checks afterwards.
  QTimer::singleShot(30, [&] {
    captionWhilePlaying = form1_->BitBtn2->text();
    colourWhilePlaying = form1_->BitBtn2->palette().color(QPalette::ButtonText);
  });
  QTest::mouseClick(form1_->BitBtn2, Qt::LeftButton);
  EXPECT_EQ(captionWhilePlaying, "暂停");
  EXPECT_EQ(colourWhilePlaying, QColor(255, 0, 0));
  EXPECT_EQ(FrameText(), "9");
  EXPECT_EQ(form1_->TrackBar1->Position(), 9);
  EXPECT_EQ(form1_->BitBtn2->text(), "播放");
  EXPECT_EQ(form1_->BitBtn2->palette().color(QPalette::ButtonText), QColor(0, 0, 128));
}

TEST_F(MainWindowTest, SecondPressStopsPlayback) {
  Open(WriteRecording(40, 40));  // default speed: 126 ms between frames
  // Also set before the first press, which does not return while frames are playing. At 126 ms a
  // frame, 400 ms is about three frames in.
  QTimer::singleShot(400, [&] { QTest::mouseClick(form1_->BitBtn2, Qt::LeftButton); });
  QTest::mouseClick(form1_->BitBtn2, Qt::LeftButton);
  const int stoppedAt = Player().Context().CurrentFrame;
  // Wide bounds, so that a slow machine passes: playback must have begun, and must have stopped
  // before frame 39, the last.
  EXPECT_GE(stoppedAt, 1);
  EXPECT_LT(stoppedAt, 39);
  EXPECT_EQ(form1_->BitBtn2->text(), "播放");
}

TEST_F(MainWindowTest, PlaybackStopsOnABadFrame) {
  // The last argument zeroes the Magic of slot 6, so frames 0 to 5 play and the seventh is
  // refused.
  Open(WriteRecording(10, 10, "rec", 6));
  form1_->TrackBar2->SetPosition(10);
  QTest::mouseClick(form1_->BitBtn2, Qt::LeftButton);
  EXPECT_EQ(Player().Context().CurrentFrame, 6);
  // The current frame has already moved on to 6 when the slot is refused, but the bar stays at the
  // last frame that was shown and the date goes back to its dashes.
  EXPECT_EQ(form1_->TrackBar1->Position(), 5);
  EXPECT_EQ(form1_->Label2->text(), "----/--/--");
  EXPECT_EQ(form1_->BitBtn2->text(), "播放");
}

TEST_F(MainWindowTest, SpeedAndRecordingChangeWhilePlaying) {
  // Written before playback begins, so that the timer below has only to open it.
  const std::string second = WriteRecording(3, 3, "second");
  Open(WriteRecording(60, 60, "first"));
  // Sixty frames at the default speed would last over seven seconds, so this change of speed
  // surely falls within playback.
  QTimer::singleShot(300, [&] { form1_->TrackBar2->SetPosition(10); });
  QTimer::singleShot(400, [&] { Open(second); });
  QTest::mouseClick(form1_->BitBtn2, Qt::LeftButton);
  EXPECT_EQ(Player().Context().SpeedStep, 0);
  EXPECT_EQ(Player().Recording().TotalFrames(), 3);
  EXPECT_EQ(FrameText(), "2");  // went on with the second recording to its end
}

TEST_F(MainWindowTest, ClickOnThePictureKeepsTheFrameAsASnapshot) {
  Open(WriteRecording(3, 3));
  QTest::mouseClick(form1_->BitBtn5, Qt::LeftButton);
  QTest::mouseClick(form1_->Image1, Qt::LeftButton);
  const std::string saved = root_ + "capture/100401_090001_1.jpg";
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_EQ(ReadText(saved), std::string(jpegs_[1].Jpeg.begin(), jpegs_[1].Jpeg.end()));
  ASSERT_EQ(boxes_.Records().size(), 1u);
  EXPECT_EQ(boxes_.Records()[0].text, "图片存储于：" + Shown(saved));
  EXPECT_EQ(boxes_.Records()[0].icon, MessageIcon::None);
  EXPECT_EQ(boxes_.Records()[0].owner, form1_);
}

TEST_F(MainWindowTest, ZoomShowsTheFrameAt640By480) {
  Open(WriteRecording(2, 2));
  form1_->N10->trigger();
  EXPECT_TRUE(form3_->isVisible());
  EXPECT_EQ(form3_->windowTitle(), "Zoom In");
  // The picture as listed, the check box in a strip under it.
  EXPECT_EQ(form3_->size(), QSize(640, 480 + TForm3::FollowHeight));
  EXPECT_EQ(form3_->Image1->geometry(), QRect(0, 0, 640, 480));
  EXPECT_EQ(form3_->FollowBox->text(), "跟随播放");
  EXPECT_FALSE(form3_->FollowBox->isChecked());
  const auto expected = IndependentDecode(root_, jpegs_[0]);
  if (!expected) GTEST_SKIP() << "djpeg is not installed";
  const auto shown = SurfaceImage(form3_->Image1->Surface(), QRect(0, 0, 640, 480));
  // The enlargement repeats and blends neighbours: each zoomed pixel lies
  // within the range of the frame's pixels around its source position.
  const auto reference = kesto::testing::AreaAverage(*expected, 640, 480);
  EXPECT_LE(kesto::testing::MaxDifference(shown, reference), 2);
}

// Frame 2's picture ends in a marker no decoder knows. Stepping there from
// frame 1 leaves frame 1's picture at most half as bright with the note
// centred on it, beside frame 2's own number, date and time; the zoom
// window says the same; frame 3 lifts the note.
TEST_F(MainWindowTest, AFrameWithoutAPictureNeverPassesForAnother) {
  // Built by hand, since WriteRecording can only spoil a slot's Magic, which stops playback and
  // blanks the date. Here the slot stays valid and its picture alone is damaged.
  std::vector<writer::SlotSpec> frames;
  for (int n = 0; n < 4; ++n) frames.push_back(kesto::testing::SceneSlot(n));
  // Just the last byte of the JPEG changes, so the frame's number and stamp are still read, as the
  // labels further down show.
  frames[2].Jpeg.end()[-1] = 0x02;
  const std::string folder = root_ + "damaged/";
  fs::create_directories(folder);
  ASSERT_TRUE(writer::WriteIndex(folder, writer::SingleFileIndex(4)));
  ASSERT_TRUE(writer::WriteDataFile(writer::DataFilePath(folder, 0), frames));
  Open(folder);
  QTest::mouseClick(form1_->BitBtn5, Qt::LeftButton);
  // grab() gives the picture as painted, with anything drawn over it, while Surface() gives the
  // picture kept underneath. Both are needed to tell a dimmed display from a changed picture.
  const QImage before = form1_->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage surface = form1_->Image1->Surface();

  QTest::mouseClick(form1_->BitBtn5, Qt::LeftButton);
  EXPECT_EQ(FrameText(), "2");
  EXPECT_EQ(form1_->Label2->text(), "2010/04/01");
  EXPECT_EQ(form1_->Label3->text(), "09:00:02");
  // The dimming and the note are added in painting only; the kept picture is still frame 1's.
  EXPECT_EQ(form1_->Image1->Surface(), surface);
  const QImage dimmed = form1_->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The loops below read both images at the same coordinates, so different sizes must stop the
  // test here.
  ASSERT_EQ(dimmed.size(), before.size());
  // Outside the middle band every channel is at most half what it was; the
  // note's light letters lie inside it.
  const int middle = dimmed.height() / 2;
  int brighter = 0, strayBrighter = 0;
  for (int y = 0; y < dimmed.height(); ++y) {
    for (int x = 0; x < dimmed.width(); ++x) {
      const QColor was = before.pixelColor(x, y), is = dimmed.pixelColor(x, y);
      // The extra 1 allows for rounding: a channel that was 201 may be up to 101. All three
      // channels must pass, so a pixel that only shifts in colour is counted too.
      const bool dim = is.red() <= was.red() / 2 + 1 && is.green() <= was.green() / 2 + 1 && is.blue() <= was.blue() / 2 + 1;
      if (dim) continue;
      ++brighter;
      // At a height of 288 the middle is 144, so the note may light pixels in rows 114 to 174 and
      // nowhere else.
      if (std::abs(y - middle) > 30) ++strayBrighter;
    }
  }
  // Enough light pixels to be lettering; without this a picture that was merely dimmed would pass.
  EXPECT_GT(brighter, 50);
  EXPECT_EQ(strayBrighter, 0);

  form1_->N10->trigger();
  EXPECT_TRUE(form3_->isVisible());
  EXPECT_EQ(form3_->Image1->UnavailableText(), "此帧画面无法显示");

  QTest::mouseClick(form1_->BitBtn5, Qt::LeftButton);
  EXPECT_EQ(FrameText(), "3");
  EXPECT_TRUE(form1_->Image1->UnavailableText().isEmpty());
  // QImage's comparison takes the format into account, so both sides are converted to the same
  // one. Equality means that neither dimming nor note is left over the picture.
  EXPECT_EQ(form1_->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32),
            form1_->Image1->Surface().convertToFormat(QImage::Format_RGB32));
}

TEST_F(MainWindowTest, ClockSyncWritesTheFileToTheChosenVolume) {
  fs::create_directories(root_ + "card");
  volumes_ = {{Q(root_ + "card"), true}};
  form1_->N4->trigger();
  ASSERT_TRUE(form2_->isVisible());
  ASSERT_EQ(form2_->DriverList->currentText(), Q(root_ + "card"));
  const QDateTime before = QDateTime::currentDateTime();
  QTest::mouseClick(form2_->Button1, Qt::LeftButton);
  const std::string bytes = ReadText(root_ + "card/timesync.bin");
  ASSERT_EQ(bytes.size(), 11u);
  EXPECT_EQ(bytes.substr(0, 2), "T:");
  EXPECT_EQ(bytes.substr(7, 3), ":T;");
  EXPECT_EQ(bytes[10], '\0');
  EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(bytes[2])), before.date().year() - 2000);
  EXPECT_EQ(static_cast<int>(bytes[3]), before.date().month());
  ASSERT_EQ(boxes_.Records().size(), 1u);
  EXPECT_EQ(boxes_.Records()[0].text,
            "Time sync to: " + Shown(root_ + "card/timesync.bin") + ", Insert the SD Card into the Tavik for time sync up!");
  EXPECT_EQ(boxes_.Records()[0].caption, "Tavik Player");
  EXPECT_EQ(boxes_.Records()[0].icon, MessageIcon::None);
  EXPECT_EQ(boxes_.Records()[0].owner, form2_);
}

TEST_F(MainWindowTest, ClockSyncToAVanishedVolumeSaysSo) {
  volumes_ = {{Shown(root_ + "removed-card"), true}};
  form1_->N4->trigger();
  QTest::mouseClick(form2_->Button1, Qt::LeftButton);
  ASSERT_EQ(boxes_.Records().size(), 1u);
  EXPECT_EQ(boxes_.Records()[0].text, "Can't create the file, please check your disc!");
  EXPECT_EQ(boxes_.Records()[0].icon, MessageIcon::Error);
  // The path, then the system's own words for a folder that is not there.
#ifdef _WIN32
  EXPECT_TRUE(boxes_.Records()[0].details.startsWith(Shown(root_ + "removed-card/timesync.bin") + "\n"))
      << boxes_.Records()[0].details.toStdString();
#else
  EXPECT_EQ(boxes_.Records()[0].details, Q(root_ + "removed-card/timesync.bin\nNo such file or directory"));
#endif
  EXPECT_FALSE(fs::exists(root_ + "removed-card"));
}

TEST_F(MainWindowTest, ClockLabelTicksEverySecond) {
  EXPECT_TRUE(form2_->Timer1->isActive());
  EXPECT_EQ(form2_->Timer1->interval(), 1000);
  const QDateTime afternoon(QDate(2011, 1, 5), QTime(14, 7, 59));
  // A clock window of the test's own, with no volumes and a fixed time, so the text does not
  // depend on when the test runs. Calling the timer's method directly saves waiting a second for
  // the tick.
  TForm2 clock(nullptr, [] { return std::vector<desktop::Volume>{}; }, [&] { return afternoon; });
  EXPECT_EQ(clock.Label1->text(), "Label1");
  clock.Timer1Timer();
  EXPECT_EQ(clock.Label1->text(), TForm2::ClockLabelText(afternoon));
  // Minutes and seconds read the same on a 12-hour and a 24-hour clock, so the hour is left out of
  // the check.
  EXPECT_TRUE(clock.Label1->text().contains("07:59")) << clock.Label1->text().toStdString();
  // At midnight exactly the time is left out.
  const QDateTime midnight(QDate(2011, 1, 5), QTime(0, 0, 0));
  const QLocale british(QLocale::English, QLocale::UnitedKingdom);
  // The locale is passed explicitly, so the expected date does not depend on the machine's
  // settings.
  EXPECT_EQ(TForm2::ClockLabelText(midnight, british), british.toString(QDate(2011, 1, 5), QLocale::ShortFormat));
}

TEST_F(MainWindowTest, ClockLabelUsesTheLocalesOwnTimeSeparatorForSeconds) {
  const QDateTime afternoon(QDate(2011, 1, 5), QTime(14, 7, 59));
  struct Case {
    QLocale locale;
    const char* time;
  };
  const Case cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedKingdom), "14:07:59"},
      {QLocale(QLocale::Finnish, QLocale::Finland), "14.07.59"},
      {QLocale(QLocale::German, QLocale::Germany), "14:07:59"},
  };
  for (const Case& c : cases) {
    const QString text = TForm2::ClockLabelText(afternoon, c.locale);
    // Finnish is the telling case: its separator is a dot, so seconds added with a fixed colon
    // would give 14.07:59 and fail here.
    EXPECT_TRUE(text.endsWith(QString(" ") + c.time)) << text.toStdString();
    EXPECT_TRUE(text.startsWith(c.locale.toString(QDate(2011, 1, 5), QLocale::ShortFormat))) << text.toStdString();
  }
}

TEST_F(MainWindowTest, ClockSyncListsReadOnlyCardsWithoutChoosingThem) {
  fs::create_directories(root_ + "disk");
  volumes_ = {{Q(root_ + "locked-card"), true, true}, {Q(root_ + "disk"), false}};
  form1_->N4->trigger();
  ASSERT_EQ(form2_->DriverList->count(), 2);
  EXPECT_EQ(form2_->DriverList->itemText(0), Q(root_ + "locked-card"));
  // No writable card: nothing is chosen for the user, and the button
  // writes nowhere until they choose.
  EXPECT_EQ(form2_->DriverList->currentIndex(), -1);
  QTest::mouseClick(form2_->Button1, Qt::LeftButton);
  ASSERT_EQ(boxes_.Records().size(), 1u);
  EXPECT_EQ(boxes_.Records()[0].text, "Choose the SD card's drive first: nothing was written.");
  EXPECT_EQ(boxes_.Records()[0].caption, "Tavik Player");
  EXPECT_FALSE(fs::exists(root_ + "disk/timesync.bin"));

  // Chosen all the same, the card takes the failure path.
  form2_->DriverList->setCurrentIndex(0);
  QTest::mouseClick(form2_->Button1, Qt::LeftButton);
  ASSERT_EQ(boxes_.Records().size(), 2u);
  EXPECT_EQ(boxes_.Records()[1].text, "Can't create the file, please check your disc!");
  EXPECT_EQ(boxes_.Records()[1].icon, MessageIcon::Error);

  // No volume at all: the button says to insert the card.
  form2_->hide();
  form2_->DriverList->setCurrentIndex(-1);
  volumes_ = {};
  form1_->N4->trigger();
  EXPECT_EQ(form2_->DriverList->count(), 0);
  QTest::mouseClick(form2_->Button1, Qt::LeftButton);
  ASSERT_EQ(boxes_.Records().size(), 3u);
  EXPECT_EQ(boxes_.Records()[2].text, "No SD card found: insert it, then open this window again. Nothing was written.");
}

TEST_F(MainWindowTest, ShowingTheClockWindowAgainKeepsTheUsersChoice) {
  volumes_ = {{Q(root_ + "a"), false}, {Q(root_ + "card"), true}, {Q(root_ + "b"), false}};
  form1_->N4->trigger();
  ASSERT_EQ(form2_->DriverList->currentText(), Q(root_ + "card"));
  form2_->DriverList->setCurrentIndex(2);
  form2_->hide();
  // Putting a volume in front moves the chosen one from index 2 to index 3, so the choice is kept
  // only if it is remembered by name and not by position.
  volumes_.insert(volumes_.begin(), {Q(root_ + "new-card"), true});
  form1_->N4->trigger();
  EXPECT_EQ(form2_->DriverList->count(), 4);  // the list is refreshed
  EXPECT_EQ(form2_->DriverList->currentText(), Q(root_ + "b"));

  // A choice that went away gives way to the preferred volume.
  form2_->hide();
  volumes_.pop_back();
  form1_->N4->trigger();
  // Two preferred volumes are left, new-card and card, and the one listed first is taken.
  EXPECT_EQ(form2_->DriverList->currentText(), Q(root_ + "new-card"));
}

// The window opens whole on its screen: at the listed place where that
// fits, else centred; later where it was last, pulled back onto the screen.
class WindowPlaceTest : public WindowTest {
 protected:
  void SetUp() override {
    QSettings().remove(QStringLiteral("window"));
    WindowTest::SetUp();
  }
  void TearDown() override {
    QSettings().remove(QStringLiteral("window"));
    WindowTest::TearDown();
  }
  // A main window made now, as at the program's next start.
  QRect NextStart() {
    ProgramWindows later({root_ + "capture/", root_ + "tmp/tmp2.jpg"}, [] { return std::vector<desktop::Volume>{}; });
    return QRect(later.Main.pos(), later.Main.size());
  }
};

TEST_F(WindowPlaceTest, OpensWholeOnTheScreenWhereItWasLast) {
  const QRect room = form1_->screen()->availableGeometry();
  const QRect listed(QPoint(549, 237), form1_->size());
  const QRect first(form1_->pos(), form1_->size());
  EXPECT_TRUE(room.contains(first)) << room.width() << "x" << room.height();
  if (room.contains(listed.adjusted(0, 0, 0, 40))) {
    EXPECT_EQ(first.topLeft(), listed.topLeft());
  } else {
    EXPECT_LE(std::abs(first.center().x() - room.center().x()), 1);
  }

  const std::pair<QPoint, bool> kept[] = {
      {QPoint(20, 30), true}, {QPoint(5000, 4000), false}, {QPoint(-900, -900), false}};
  for (const auto& [place, shownThere] : kept) {
    QSettings().setValue(QStringLiteral("window/place"), place);
    const QRect next = NextStart();
    EXPECT_TRUE(room.contains(next)) << place.x() << "," << place.y();
    EXPECT_EQ(next.topLeft() == place, shownThere) << place.x() << "," << place.y();
  }

  // Closing keeps the place.
  form1_->move(room.topLeft() + QPoint(10, 12));
  form1_->close();
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);  // takes back the quit closing asked for
  QCoreApplication::exec();
  EXPECT_EQ(QSettings().value(QStringLiteral("window/place")).toPoint(), form1_->pos());
  EXPECT_EQ(NextStart().topLeft(), form1_->pos());
}

// The panels beside the window open whole on the screen, on its left where
// its right leaves no room, also the first time, before they have a size.
TEST_F(WindowPlaceTest, PanelsOpenBesideTheWindowWholeOnTheScreen) {
  const QRect room = form1_->screen()->availableGeometry();
  form1_->move(room.right() - form1_->frameGeometry().width() - 10, room.top() + 10);
  Open(WriteRecording(2, 2));
  form1_->AdjustItem->trigger();
  form1_->EventListItem->trigger();
  for (QWidget* panel : {static_cast<QWidget*>(form1_->Adjuster()), static_cast<QWidget*>(form1_->Events())}) {
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(room.contains(panel->frameGeometry())) << panel->windowTitle().toStdString();
    panel->close();
  }
}

// Not run on the real X server with the others: there the desktop would
// show the folder, and the choice kept would reach the later windows.
class SnapshotFolderTest : public WindowTest {
 protected:
  void TearDown() override {
    QSettings().remove(QStringLiteral("snapshots"));
    WindowTest::TearDown();
  }
};

TEST_F(SnapshotFolderTest, ChosenFromTheMenuKeptForTheNextStartAndNamedWithoutAFileBrowser) {
  ASSERT_GE(form1_->N3->actions().size(), 5);
  EXPECT_GT(form1_->N3->actions().indexOf(form1_->SnapshotFolderItem), 1);  // after the original items
  EXPECT_EQ(form1_->SnapshotFolderItem->text(), "收藏夹位置…");
  // The program's own folder is not made before the first snapshot: the
  // dialog starts above it.
  const std::string chosen = root_ + "kept";
  fs::create_directories(chosen);
  QString started;
  AnswerDialog<QFileDialog>([this] { form1_->SnapshotFolderItem->trigger(); }, [&](QFileDialog* dialog) {
    started = dialog->directory().absolutePath();
    EXPECT_EQ(dialog->windowTitle(), "选择收藏夹位置");
    dialog->setDirectory(Q(chosen));
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_EQ(started, QDir(Q(root_)).absolutePath());
  EXPECT_EQ(Player().Context().CaptureDir, chosen + "/");

  // A window made later starts with it, and makes nothing at start.
  ProgramWindows later({root_ + "capture/", root_ + "tmp/tmp2.jpg"}, [] { return std::vector<desktop::Volume>{}; });
  EXPECT_EQ(later.Main.GetPlayer().Context().CaptureDir, chosen + "/");
  EXPECT_FALSE(fs::exists(root_ + "capture"));

  // Before any snapshot, and on a platform that shows no folder, a box
  // names it.
  fs::remove_all(chosen);
  form1_->N9->trigger();
  Open(WriteRecording(2, 2));
  QTest::mouseClick(form1_->Image1, Qt::LeftButton);
  form1_->N9->trigger();
  ASSERT_EQ(boxes_.Records().size(), 3u);
  EXPECT_EQ(boxes_.Records()[0].text, "收藏夹还没有图片，第一次截图时建立：" + Shown(chosen + "/"));
  EXPECT_EQ(boxes_.Records()[1].text, "图片存储于：" + Shown(chosen + "/100401_090000_1.jpg"));
  EXPECT_EQ(boxes_.Records()[2].text, "无法打开文件管理器，收藏夹位于：" + Shown(chosen + "/"));
  EXPECT_FALSE(fs::exists(root_ + "capture"));
}

// One frame in the middle of the recording stamped a year on: the timeline
// still spans the recording's 200 seconds, the frame a mark at its right
// edge, whose click shows it.
TEST_F(MainWindowTest, AFrameStampedAYearOffLeavesTheTimelineOnTheRecording) {
  const std::string folder = root_ + "year/";
  fs::create_directories(folder);
  std::vector<writer::SlotSpec> frames;
  for (int n = 0; n < 200; ++n) frames.push_back(kesto::testing::SceneSlot(n));
  ++frames[100].Stamp.Year;
  ASSERT_TRUE(writer::WriteIndex(folder, writer::SingleFileIndex(200)));
  ASSERT_TRUE(writer::WriteDataFile(writer::DataFilePath(folder, 0), frames));
  Open(folder);
  desktop::Timeline* timeline = form1_->Timeline1;
  ASSERT_TRUE(timeline->Recording());
  EXPECT_EQ(timeline->Recording()->To - timeline->Recording()->From, std::chrono::seconds(199));
  EXPECT_EQ(timeline->Shown(), *timeline->Recording());
  ASSERT_EQ(timeline->OutliersAfter().size(), 1u);
  EXPECT_TRUE(timeline->OutliersBefore().empty());
  QTest::mouseClick(timeline, Qt::LeftButton, Qt::NoModifier, QPoint(timeline->width() - 2, timeline->height() / 2));
  EXPECT_EQ(FrameText(), "100");
  EXPECT_TRUE(boxes_.Records().empty());
}

}  // namespace
}  // namespace kesto::ui::testing
