// The picture canvas: its white start, drawing and stretching decoded pictures, and what a failed decode leaves.
#include <algorithm>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <jerror.h>

#include "tests/support/jpeg_test_support.h"
#include "recording/jpeg_header.h"
#include "tests/support/temp_folder.h"
#include "desktop/picture_canvas.h"

namespace {

using kesto::imaging::DrawResult;
using kesto::imaging::JpegPicture;
using kesto::desktop::PictureCanvas;
using kesto::testing::Image;

const QRgb White = qRgb(255, 255, 255);

// The part of the surface inside rect, as packed RGB.
Image Cut(const QImage& surface, const QRect& rect) {
  const QImage part = surface.copy(rect).convertToFormat(QImage::Format_RGB888);
  Image image{part.width(), part.height(), 3, {}};
  for (int y = 0; y < part.height(); ++y) {
    image.pixels.insert(image.pixels.end(), part.constScanLine(y), part.constScanLine(y) + part.width() * 3);
  }
  return image;
}

// True when every surface pixel outside rect is white.
bool WhiteOutside(const QImage& surface, const QRect& rect) {
  for (int y = 0; y < surface.height(); ++y) {
    for (int x = 0; x < surface.width(); ++x) {
      if (!rect.contains(x, y) && surface.pixel(x, y) != White) return false;
    }
  }
  return true;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kesto::testing::DjpegPath().empty()) GTEST_SKIP() << "djpeg is not installed";
  }

  std::string WritePicture(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = dir_ / name;
    kesto::testing::WriteBytes(path, bytes);
    return path;
  }

  static std::vector<std::uint8_t> Encode(int width, int height) {
    return kesto::testing::EncodeJpeg(kesto::testing::TestPattern(width, height));
  }

  // The picture with a second frame header after its scan: every row decodes,
  // then the decoder stops with a fatal error.
  static std::vector<std::uint8_t> FailingAfterLastRow(const std::vector<std::uint8_t>& valid) {
    const std::size_t frame = *kesto::recording::FindJpegSegment(valid, 0xC0);
    const std::size_t length = 2 + static_cast<std::size_t>((valid[frame + 2] << 8) | valid[frame + 3]);
    std::vector<std::uint8_t> bytes(valid.begin(), valid.end() - 2);
    bytes.insert(bytes.end(), valid.begin() + static_cast<std::ptrdiff_t>(frame),
                 valid.begin() + static_cast<std::ptrdiff_t>(frame + length));
    bytes.insert(bytes.end(), {0xFF, 0xD9});
    return bytes;
  }

  kesto::testing::TempFolder dir_;
};

TEST_F(CanvasTest, StartsWhiteAtItsFirstSizeAndStaysWhiteWhenResized) {
  PictureCanvas canvas(QSize(352, 288));
  EXPECT_EQ(canvas.size(), QSize(352, 288));
  EXPECT_EQ(canvas.Surface().size(), QSize(352, 288));
  EXPECT_TRUE(WhiteOutside(canvas.Surface(), QRect()));
  canvas.show();
  canvas.resize(500, 300);
  EXPECT_EQ(canvas.Surface().size(), QSize(500, 300));
  EXPECT_TRUE(WhiteOutside(canvas.Surface(), QRect()));
}

TEST_F(CanvasTest, DrawsThePictureIntoTheWholeSurfaceAndPaintsIt) {
  const std::string path = WritePicture("frame.jpg", Encode(352, 288));
  const auto expected = kesto::testing::DjpegDecode(path);
  ASSERT_TRUE(expected);
  PictureCanvas canvas(QSize(352, 288));
  canvas.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
  PaintCounter counter;
  canvas.installEventFilter(&counter);
  JpegPicture picture;
  ASSERT_TRUE(picture.Load(path));

  const DrawResult result = canvas.DrawStretched(picture, QRect(0, 0, 352, 288));
  EXPECT_TRUE(result.ok);
  EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 2000));
  EXPECT_EQ(kesto::testing::MaxDifference(Cut(canvas.Surface(), canvas.Surface().rect()), *expected), 0);
  // What the widget paints is the surface, pixel for pixel.
  EXPECT_EQ(kesto::testing::MaxDifference(Cut(canvas.grab().toImage(), canvas.rect()), *expected), 0);
}

TEST_F(CanvasTest, StretchesIntoARectangleAndLeavesTheRestAlone) {
  // Enlarged, so decoded exactly (a picture shrunk in both directions is
  // decoded faster and compared by PSNR in the picture's own tests).
  const std::string path = WritePicture("frame.jpg", Encode(160, 120));
  const auto decoded = kesto::testing::DjpegDecode(path);
  ASSERT_TRUE(decoded);
  PictureCanvas canvas(QSize(352, 288));
  JpegPicture picture;
  ASSERT_TRUE(picture.Load(path));

  const QRect rect(17, 9, 200, 150);
  ASSERT_TRUE(canvas.DrawStretched(picture, rect).ok);
  EXPECT_EQ(kesto::testing::MaxDifference(Cut(canvas.Surface(), rect), kesto::testing::AreaAverage(*decoded, 200, 150)), 0);
  EXPECT_TRUE(WhiteOutside(canvas.Surface(), rect));

  const QImage before = canvas.Surface().copy();
  for (const QRect& outside : {QRect(300, 0, 60, 10), QRect(0, 0, 0, 10), QRect(-1, 0, 10, 10)}) {
    EXPECT_FALSE(canvas.DrawStretched(picture, outside).ok);
  }
  EXPECT_EQ(canvas.Surface(), before);
}

// The main picture keeps what it showed when a picture fails to decode; the
// zoom view shows the rows decoded before the error and white below them.
TEST_F(CanvasTest, FailedDecodeKeepsTheSurfaceOrShowsThePartialPicture) {
  const std::vector<std::uint8_t> first = Encode(352, 288);
  const std::vector<std::uint8_t> second = kesto::testing::EncodeJpeg(kesto::testing::TestPattern(200, 100));
  const auto secondDecoded = kesto::testing::DjpegDecode(WritePicture("second.jpg", second));
  ASSERT_TRUE(secondDecoded);
  std::vector<std::uint8_t> failsAtStart = second;
  failsAtStart[*kesto::recording::FindJpegSegment(failsAtStart, 0xC0) + 12] = 3;  // undefined quantisation table
  const std::vector<std::uint8_t> failsAfterLastRow = FailingAfterLastRow(second);

  const QRect rect(0, 0, 200, 100);
  for (const auto& bytes : {failsAtStart, failsAfterLastRow}) {
    PictureCanvas canvas(QSize(352, 288));
    JpegPicture picture;
    ASSERT_TRUE(picture.LoadBytes(first.data(), first.size()));
    ASSERT_TRUE(canvas.DrawStretched(picture, canvas.Surface().rect()).ok);
    const QImage shown = canvas.Surface().copy();

    ASSERT_TRUE(picture.LoadBytes(bytes.data(), bytes.size()));
    const DrawResult kept = canvas.DrawStretched(picture, rect);
    EXPECT_FALSE(kept.ok);
    EXPECT_NE(kept.errorCode, 0);
    EXPECT_EQ(canvas.Surface(), shown);

    const DrawResult partial = canvas.DrawStretched(picture, rect, PictureCanvas::OnFailure::ShowPartial);
    EXPECT_FALSE(partial.ok);
    EXPECT_EQ(partial.errorCode, kept.errorCode);
    const Image inside = Cut(canvas.Surface(), rect);
    if (partial.errorCode == JERR_SOF_DUPLICATE) {
      EXPECT_EQ(partial.rowsWritten, 100);
      EXPECT_EQ(kesto::testing::MaxDifference(inside, *secondDecoded), 0);
    } else {
      EXPECT_EQ(partial.rowsWritten, 0);
      EXPECT_TRUE(std::all_of(inside.pixels.begin(), inside.pixels.end(), [](std::uint8_t v) { return v == 255; }));
    }
    EXPECT_EQ(canvas.Surface().copy(QRect(200, 0, 152, 288)), shown.copy(QRect(200, 0, 152, 288)));
    EXPECT_EQ(canvas.Surface().copy(QRect(0, 100, 352, 188)), shown.copy(QRect(0, 100, 352, 188)));
  }
}

TEST_F(CanvasTest, ALeftClickEmitsClicked) {
  PictureCanvas canvas(QSize(352, 288));
  QSignalSpy clicks(&canvas, &PictureCanvas::clicked);
  QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(clicks.count(), 1);
  QTest::mouseClick(&canvas, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
  QTest::mouseClick(&canvas, Qt::MiddleButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(clicks.count(), 1);
  // The click is told when the button comes up: a drag that pans is none.
  QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
  EXPECT_EQ(clicks.count(), 1);
  QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
  EXPECT_EQ(clicks.count(), 2);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
