// The picture canvas: its white start, drawing and stretching decoded pictures, and what a failed decode leaves.
#include <algorithm>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QBackingStore>
#include <QLabel>
#include <QWheelEvent>
#include <cmath>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <jerror.h>

#include "tests/support/jpeg_test_support.h"
#include "recording/jpeg_header.h"
#include "tests/support/temp_folder.h"
#include "desktop/picture_canvas.h"
#include "tests/support/windowless_platform.h"

namespace {

using kesto::imaging::DrawResult;
using kesto::imaging::JpegPicture;
using kesto::desktop::PictureCanvas;
using kesto::testing::Image;

// qRgb sets alpha to 255 and the comparison covers it too, so a transparent pixel does not pass as
// white.
const QRgb White = qRgb(255, 255, 255);

// The part of the surface inside rect, as packed RGB.
Image Cut(const QImage& surface, const QRect& rect) {
  const QImage part = surface.copy(rect).convertToFormat(QImage::Format_RGB888);
  Image image{part.width(), part.height(), 3, {}};
  // Copied row by row because QImage pads each scan line to a multiple of four bytes: ten RGB
  // pixels take 30 bytes of a 32-byte line, and the padding must stay out of the packed image.
  for (int y = 0; y < part.height(); ++y) {
    image.pixels.insert(image.pixels.end(), part.constScanLine(y), part.constScanLine(y) + part.width() * 3);
  }
  return image;
}

// True when every surface pixel outside rect is white.
bool WhiteOutside(const QImage& surface, const QRect& rect) {
  // A null QRect contains no point, so passing QRect() checks the whole surface.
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
    // The base filter returns false, so the paint event still reaches the widget; returning true
    // would swallow it.
    return QObject::eventFilter(watched, event);
  }
};

// The expected pixels come from djpeg, so without it each test of this fixture is skipped, even
// one that decodes nothing. gtest builds a new fixture per test, which gives each its own folder.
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
    // The picture must hold a baseline frame header (0xC0), as the result is used unchecked. The
    // length at bytes 2 and 3 is big-endian and leaves out the two marker bytes, hence the 2
    // added: a three-component header says 17 and takes 19 bytes.
    const std::size_t frame = *kesto::recording::FindJpegSegment(valid, 0xC0);
    const std::size_t length = 2 + static_cast<std::size_t>((valid[frame + 2] << 8) | valid[frame + 3]);
    // Drops the two-byte end marker, so that the repeated header follows the scan data directly;
    // the marker is put back after it.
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
  // Installed after the window is exposed, so that the paint counted below comes from the draw and
  // not from showing the widget.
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

  // The rectangle covers x 17 to 216 and y 9 to 158, well inside the surface; 160x120 grows by
  // 1.25 both ways.
  const QRect rect(17, 9, 200, 150);
  ASSERT_TRUE(canvas.DrawStretched(picture, rect).ok);
  EXPECT_EQ(kesto::testing::MaxDifference(Cut(canvas.Surface(), rect), kesto::testing::AreaAverage(*decoded, 200, 150)), 0);
  EXPECT_TRUE(WhiteOutside(canvas.Surface(), rect));

  const QImage before = canvas.Surface().copy();
  // One rectangle runs past the right edge (300 + 60 = 360 > 352), one is empty and one starts
  // left of the surface. Each is refused whole, not clipped.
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
  // Counted from the marker, byte 12 is the first component's table number: marker 2, length 2,
  // precision 1, height 2, width 2, component count 1, then the component's id and sampling.
  failsAtStart[*kesto::recording::FindJpegSegment(failsAtStart, 0xC0) + 12] = 3;  // undefined quantisation table
  const std::vector<std::uint8_t> failsAfterLastRow = FailingAfterLastRow(second);

  const QRect rect(0, 0, 200, 100);
  for (const auto& bytes : {failsAtStart, failsAfterLastRow}) {
    PictureCanvas canvas(QSize(352, 288));
    JpegPicture picture;
    // A good picture fills the canvas first, so that a kept surface can be told from a white one.
    ASSERT_TRUE(picture.LoadBytes(first.data(), first.size()));
    ASSERT_TRUE(canvas.DrawStretched(picture, canvas.Surface().rect()).ok);
    const QImage shown = canvas.Surface().copy();

    // Loading accepts both damaged pictures; the error comes up only when they are drawn.
    ASSERT_TRUE(picture.LoadBytes(bytes.data(), bytes.size()));
    const DrawResult kept = canvas.DrawStretched(picture, rect);
    EXPECT_FALSE(kept.ok);
    EXPECT_NE(kept.errorCode, 0);
    EXPECT_EQ(canvas.Surface(), shown);

    // The same picture is drawn again without reloading and must fail with the same code, so a
    // failed draw leaves it usable for another try.
    const DrawResult partial = canvas.DrawStretched(picture, rect, PictureCanvas::OnFailure::ShowPartial);
    EXPECT_FALSE(partial.ok);
    EXPECT_EQ(partial.errorCode, kept.errorCode);
    const Image inside = Cut(canvas.Surface(), rect);
    // The error code tells the two inputs apart. A duplicate frame header comes after all 100
    // rows, which match exactly as nothing is scaled; the bad table number stops decoding before
    // row one, so the rectangle turns white instead of keeping the old picture.
    if (partial.errorCode == JERR_SOF_DUPLICATE) {
      EXPECT_EQ(partial.rowsWritten, 100);
      EXPECT_EQ(kesto::testing::MaxDifference(inside, *secondDecoded), 0);
    } else {
      EXPECT_EQ(partial.rowsWritten, 0);
      EXPECT_TRUE(std::all_of(inside.pixels.begin(), inside.pixels.end(), [](std::uint8_t v) { return v == 255; }));
    }
    // These two strips, 352 - 200 = 152 wide and 288 - 100 = 188 high, together cover all that
    // lies outside the rectangle.
    EXPECT_EQ(canvas.Surface().copy(QRect(200, 0, 152, 288)), shown.copy(QRect(200, 0, 152, 288)));
    EXPECT_EQ(canvas.Surface().copy(QRect(0, 100, 352, 188)), shown.copy(QRect(0, 100, 352, 188)));
  }
}

// The pixel of an independently decoded frame at (x, y), as the canvas
// shows it.
QRgb FramePixel(const Image& frame, int x, int y) {
  const std::uint8_t* p = frame.Row(y) + static_cast<std::size_t>(x) * 3;
  return qRgb(p[0], p[1], p[2]);
}

void Wheel(QWidget& widget, QPoint at, int angle) {
  QWheelEvent event(QPointF(at), widget.mapToGlobal(QPointF(at)), QPoint(), QPoint(0, angle), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&widget, &event);
}

// The picture of rect in the window's backing store, where the canvas's paint
// lands.
QImage StoreCopy(QWidget& widget, const QRect& rect) {
  const auto* store = static_cast<QImage*>(widget.backingStore()->paintDevice());
  return store->copy(rect.translated(widget.mapTo(widget.window(), QPoint(0, 0)))).convertToFormat(QImage::Format_RGB32);
}

// A shown canvas decodes the next frame of the same size where its paint
// reads, during ShowFrame: the window's pixels are those a hidden canvas
// draws into its surface, a failed frame leaves the one before, and the
// surface still serves what reads it.
TEST_F(CanvasTest, AFrameOfTheShownSizeIsDecodedStraightIntoTheWindow) {
  struct Case {
    QSize frame;
    QSize area;
  };
  for (const Case& c : {Case{{352, 288}, {352, 288}}, Case{{640, 480}, {352, 288}}, Case{{200, 100}, {352, 288}}}) {
    SCOPED_TRACE(c.frame.width());
    kesto::testing::Image pattern = kesto::testing::TestPattern(c.frame.width(), c.frame.height());
    const std::vector<std::uint8_t> first = kesto::testing::EncodeJpeg(pattern);
    for (std::uint8_t& v : pattern.pixels) v = static_cast<std::uint8_t>(255 - v);
    const std::vector<std::uint8_t> second = kesto::testing::EncodeJpeg(pattern);

    PictureCanvas hidden(c.area);
    JpegPicture reference;
    ASSERT_TRUE(reference.LoadBytes(second.data(), second.size()));
    ASSERT_TRUE(hidden.ShowFrame(reference).ok);
    const QImage expected = hidden.Surface().copy();

    QWidget window;
    window.resize(c.area + QSize(40, 30));
    PictureCanvas canvas(c.area, &window);
    canvas.move(17, 11);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    JpegPicture picture;
    ASSERT_TRUE(picture.LoadBytes(first.data(), first.size()));
    ASSERT_TRUE(canvas.ShowFrame(picture).ok);
    QApplication::processEvents();
    const QImage before = StoreCopy(canvas, canvas.rect());
    ASSERT_NE(before, expected);

    ASSERT_TRUE(picture.LoadBytes(second.data(), second.size()));
    ASSERT_TRUE(canvas.ShowFrame(picture).ok);
    // No event has been dispatched: the frame reached the window in the call.
    EXPECT_EQ(StoreCopy(canvas, canvas.rect()), expected);
    EXPECT_EQ(canvas.Surface(), expected);
    EXPECT_EQ(canvas.grab().toImage().convertToFormat(QImage::Format_RGB32), expected);

    // Every row decodes and then the decoder fails: the window keeps the
    // frame before, also after a surface drawn again from it.
    for (const bool surfaceRead : {false, true}) {
      ASSERT_TRUE(picture.LoadBytes(first.data(), first.size()));
      ASSERT_TRUE(canvas.ShowFrame(picture).ok);
      ASSERT_EQ(StoreCopy(canvas, canvas.rect()), before);
      if (surfaceRead) {
        ASSERT_EQ(canvas.Surface(), before);
      }
      const std::vector<std::uint8_t> failing = FailingAfterLastRow(second);
      ASSERT_TRUE(picture.LoadBytes(failing.data(), failing.size()));
      const DrawResult failed = canvas.ShowFrame(picture);
      EXPECT_FALSE(failed.ok);
      EXPECT_GT(failed.rowsWritten, 0);  // the window's rows were written over
      EXPECT_EQ(StoreCopy(canvas, canvas.rect()), before);
      QApplication::processEvents();
      EXPECT_EQ(StoreCopy(canvas, canvas.rect()), before);
      EXPECT_EQ(canvas.Surface(), before);
    }
  }
}

// What lies over the canvas keeps its pixels when a frame goes straight into
// the window: an opaque widget, which the canvas's paint leaves out, and a
// see-through label, which Qt paints again over the new frame.
TEST_F(CanvasTest, AFrameDecodedStraightLeavesWhatLiesOverTheCanvas) {
  kesto::testing::Image pattern = kesto::testing::TestPattern(352, 288);
  const std::vector<std::uint8_t> first = kesto::testing::EncodeJpeg(pattern);
  for (std::uint8_t& v : pattern.pixels) v = static_cast<std::uint8_t>(255 - v);
  const std::vector<std::uint8_t> second = kesto::testing::EncodeJpeg(pattern);
  for (const bool opaque : {true, false}) {
    SCOPED_TRACE(opaque);
    QWidget window;
    window.resize(400, 320);
    PictureCanvas canvas(QSize(352, 288), &window);
    QLabel note(QStringLiteral("12:34:56"), &window);
    note.setGeometry(40, 30, 60, 20);
    if (opaque) {
      note.setAutoFillBackground(true);
      QPalette palette = note.palette();
      palette.setColor(QPalette::Window, Qt::red);
      note.setPalette(palette);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    JpegPicture picture;
    ASSERT_TRUE(picture.LoadBytes(first.data(), first.size()));
    ASSERT_TRUE(canvas.ShowFrame(picture).ok);
    QApplication::processEvents();
    const QImage noteBefore = StoreCopy(note, note.rect());

    ASSERT_TRUE(picture.LoadBytes(second.data(), second.size()));
    ASSERT_TRUE(canvas.ShowFrame(picture).ok);
    QApplication::processEvents();
    const QImage shown = StoreCopy(canvas, canvas.rect());
    EXPECT_EQ(shown.copy(100, 50, 252, 238), canvas.Surface().copy(100, 50, 252, 238));
    if (opaque) {
      EXPECT_EQ(StoreCopy(note, note.rect()), noteBefore);
    } else {
      // The label's text lies over the new frame, not under it.
      EXPECT_NE(shown.copy(note.geometry()), canvas.Surface().copy(note.geometry()));
    }
  }
}

TEST_F(CanvasTest, AFrameIsShownWholeInItsOwnShapeCentredOnDark) {
  struct Case {
    QSize frame;
    QRect drawn;
  };
  const Case cases[] = {
      {{352, 288}, {0, 0, 352, 288}},   // the recorder's own size fills the picture, exactly
      {{640, 480}, {0, 12, 352, 264}},  // wider: dark bands above and below
      {{176, 288}, {88, 0, 176, 288}},  // narrower: dark beside
  };
  for (const Case& c : cases) {
    const std::string path = WritePicture("frame.jpg", Encode(c.frame.width(), c.frame.height()));
    const auto decoded = kesto::testing::DjpegDecode(path);
    ASSERT_TRUE(decoded);
    PictureCanvas canvas(QSize(352, 288));
    JpegPicture picture;
    ASSERT_TRUE(picture.Load(path));
    ASSERT_TRUE(canvas.ShowFrame(picture).ok);
    const Image inside = Cut(canvas.Surface(), c.drawn);
    const Image expected = c.drawn.size() == c.frame ? *decoded
                                                     : kesto::testing::AreaAverage(*decoded, c.drawn.width(), c.drawn.height());
    if (c.drawn.size() == c.frame) {
      EXPECT_EQ(kesto::testing::MaxDifference(inside, expected), 0) << c.frame.width();
    } else {
      // Shrunk by the decoder's faster average, as the stretched draw does.
      EXPECT_GE(kesto::testing::Psnr(expected, inside), 40) << c.frame.width();
    }
    for (int y = 0; y < 288; ++y) {
      for (int x = 0; x < 352; ++x) {
        if (!c.drawn.contains(x, y)) {
          ASSERT_EQ(canvas.Surface().pixel(x, y), PictureCanvas::Surround) << x << "," << y;
        }
      }
    }
    EXPECT_FALSE(canvas.View().Zoomed());
    EXPECT_TRUE(canvas.InsetPlace().isEmpty());
  }
}

TEST_F(CanvasTest, TheWheelZoomsAboutThePointerInSquaresAndADragPans) {
  const std::string path = WritePicture("frame.jpg", Encode(352, 288));
  const auto decoded = kesto::testing::DjpegDecode(path);
  ASSERT_TRUE(decoded);
  PictureCanvas canvas(QSize(352, 288));
  canvas.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
  JpegPicture picture;
  ASSERT_TRUE(picture.Load(path));
  ASSERT_TRUE(canvas.ShowFrame(picture).ok);
  QSignalSpy clicks(&canvas, &PictureCanvas::clicked);

  // Two notches at (100, 80) double the scale; the frame's pixel (100, 80)
  // stays under the pointer and every pixel is a 2 x 2 square.
  Wheel(canvas, QPoint(100, 80), 240);
  const auto squareAt = [&](int x, int y, double scale, QPointF fixed, QPointF pointer) {
    return FramePixel(*decoded, static_cast<int>(std::floor(fixed.x() + (x + 0.5 - pointer.x()) / scale)),
                      static_cast<int>(std::floor(fixed.y() + (y + 0.5 - pointer.y()) / scale)));
  };
  for (int y = 0; y < 288; ++y) {
    for (int x = 0; x < 352; ++x) {
      ASSERT_EQ(canvas.Surface().pixel(x, y), squareAt(x, y, 2, {100, 80}, {100, 80})) << x << "," << y;
    }
  }
  // Zoomed, the inset shows the whole frame over the picture.
  const QRect inset = canvas.InsetPlace();
  ASSERT_FALSE(inset.isEmpty());
  EXPECT_TRUE(canvas.rect().contains(inset));
  const QImage painted = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_NE(painted.copy(inset), canvas.Surface().copy(inset));
  EXPECT_EQ(painted.copy(0, 0, 100, 100), canvas.Surface().copy(0, 0, 100, 100));

  // A drag moves the picture with the pointer, and takes no snapshot.
  const QImage before = canvas.Surface().copy();
  QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
  QTest::mouseMove(&canvas, QPoint(180, 140));
  QTest::mouseMove(&canvas, QPoint(150, 120));
  QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(150, 120));
  EXPECT_EQ(clicks.count(), 0);
  EXPECT_EQ(canvas.Surface().copy(0, 0, 302, 258), before.copy(50, 30, 302, 258));
  // A click without movement is still a click.
  QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(150, 120));
  EXPECT_EQ(clicks.count(), 1);

  // One recorded pixel per screen pixel: here the whole frame, exactly.
  canvas.ShowActualSize();
  EXPECT_EQ(kesto::testing::MaxDifference(Cut(canvas.Surface(), canvas.rect()), *decoded), 0);
}

TEST_F(CanvasTest, SmoothEnlargingBlendsNeighboursWhereSquaresRepeatThem) {
  const std::string path = WritePicture("frame.jpg", Encode(352, 288));
  const auto decoded = kesto::testing::DjpegDecode(path);
  ASSERT_TRUE(decoded);
  PictureCanvas canvas(QSize(352, 288));
  JpegPicture picture;
  ASSERT_TRUE(picture.Load(path));
  ASSERT_TRUE(canvas.ShowFrame(picture).ok);
  canvas.Step(+4);  // 4 screen pixels a frame pixel about the centre
  EXPECT_NEAR(canvas.View().Scale(), 4, 1e-9);
  const QImage squares = canvas.Surface().copy();
  canvas.SetSmooth(true);
  const QImage smooth = canvas.Surface().copy();
  EXPECT_NE(smooth, squares);
  // The part shown, 88 x 72 frame pixels from (132, 108): each smooth pixel
  // lies between the four frame pixels around its centre.
  for (int y = 0; y < 288; y += 3) {
    for (int x = 0; x < 352; x += 3) {
      const double fx = 132 + (x + 0.5) / 4 - 0.5, fy = 108 + (y + 0.5) / 4 - 0.5;
      const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
      for (int channel = 0; channel < 3; ++channel) {
        int low = 255, high = 0;
        for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
          const int v = decoded->Row(std::min(y0 + dy, 287))[std::min(x0 + dx, 351) * 3 + channel];
          low = std::min(low, v);
          high = std::max(high, v);
        }
        const QRgb pixel = smooth.pixel(x, y);
        const int shown = channel == 0 ? qRed(pixel) : channel == 1 ? qGreen(pixel) : qBlue(pixel);
        ASSERT_GE(shown, low - 1) << x << "," << y;
        ASSERT_LE(shown, high + 1) << x << "," << y;
      }
    }
  }
}

TEST_F(CanvasTest, AGivenPictureIsShownThroughTheViewAsItMovesUntilTheNextFrame) {
  const std::string path = WritePicture("frame.jpg", Encode(352, 288));
  const auto decoded = kesto::testing::DjpegDecode(path);
  ASSERT_TRUE(decoded);
  PictureCanvas canvas(QSize(352, 288));
  JpegPicture picture;
  ASSERT_TRUE(picture.Load(path));
  ASSERT_TRUE(canvas.ShowFrame(picture).ok);
  // The frame changed by the caller: here its negative.
  Image negative = *decoded;
  for (auto& level : negative.pixels) level = static_cast<std::uint8_t>(255 - level);
  kesto::imaging::RgbImage given(352, 288);
  given.Pixels = negative.pixels;
  canvas.ShowImage(given);
  EXPECT_TRUE(canvas.ShowingImage());
  EXPECT_EQ(kesto::testing::MaxDifference(Cut(canvas.Surface(), canvas.rect()), negative), 0);

  // Zoomed about the centre, the squares are the given picture's, not the
  // decoded frame's.
  canvas.Step(+2);
  const auto squareAt = [](const Image& frame, int x, int y) {
    return FramePixel(frame, static_cast<int>(std::floor(176 + (x + 0.5 - 176) / 2)),
                      static_cast<int>(std::floor(144 + (y + 0.5 - 144) / 2)));
  };
  for (int y = 0; y < 288; y += 5) {
    for (int x = 0; x < 352; x += 5) ASSERT_EQ(canvas.Surface().pixel(x, y), squareAt(negative, x, y)) << x << "," << y;
  }
  // The next frame is the decoded one again, at the same zoom.
  ASSERT_TRUE(picture.Load(path));
  ASSERT_TRUE(canvas.ShowFrame(picture).ok);
  EXPECT_FALSE(canvas.ShowingImage());
  for (int y = 0; y < 288; y += 5) {
    for (int x = 0; x < 352; x += 5) ASSERT_EQ(canvas.Surface().pixel(x, y), squareAt(*decoded, x, y)) << x << "," << y;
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
  kesto::testing::UseWindowlessPlatformByDefault();
  QApplication app(argc, argv);
  kesto::testing::PrepareWindowlessPlatform();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
