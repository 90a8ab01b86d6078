// The picture view's arithmetic: the whole frame in its own shape, zoom
// about a point, the steps, the limits, pan, and the mapping both ways.
#include <QPointF>
#include <QRectF>
#include <cmath>
#include <gtest/gtest.h>

#include "desktop/picture_view.h"

namespace {

using kesto::desktop::PictureView;

void ExpectNear(QPointF actual, QPointF expected, double within = 1e-9) {
  EXPECT_NEAR(actual.x(), expected.x(), within);
  EXPECT_NEAR(actual.y(), expected.y(), within);
}

TEST(PictureViewTest, TheWholeFrameFillsTheAreaInItsOwnShapeCentred) {
  struct Case {
    QSize area, frame;
    double scale;
    QRect drawn;
  };
  const Case cases[] = {
      {{352, 288}, {352, 288}, 1, {0, 0, 352, 288}},          // the recorder's own size, as listed
      {{352, 288}, {640, 480}, 0.55, {0, 12, 352, 264}},      // wider: dark above and below
      {{352, 288}, {176, 288}, 1, {88, 0, 176, 288}},         // narrower: dark beside
      {{1280, 960}, {640, 480}, 2, {0, 0, 1280, 960}},
      {{1000, 288}, {352, 288}, 1, {324, 0, 352, 288}},
  };
  for (const Case& c : cases) {
    const PictureView view(c.area, c.frame);
    EXPECT_DOUBLE_EQ(view.Scale(), c.scale);
    EXPECT_FALSE(view.Zoomed());
    EXPECT_EQ(view.DrawnArea(), c.drawn) << c.frame.width() << "x" << c.frame.height();
    const QRectF visible = view.VisibleFrame();
    EXPECT_DOUBLE_EQ(visible.width(), c.frame.width());
    EXPECT_DOUBLE_EQ(visible.height(), c.frame.height());
  }
}

TEST(PictureViewTest, ZoomingKeepsTheFramePointUnderThePointerAndTwoStepsDouble) {
  PictureView view(QSize(352, 288), QSize(352, 288));
  const QPointF pointers[] = {{100, 80}, {176, 144}, {250.5, 200.25}};
  for (const QPointF pointer : pointers) {
    view.ShowWhole();
    const QPointF under = view.ToFrame(pointer);
    view.Step(+1, pointer);
    EXPECT_NEAR(view.Scale(), std::sqrt(2.0), 1e-12);
    ExpectNear(view.ToFrame(pointer), under);
    view.Step(+1, pointer);
    EXPECT_NEAR(view.Scale(), 2, 1e-12);
    ExpectNear(view.ToFrame(pointer), under);
    view.Step(+3, pointer);
    EXPECT_NEAR(view.Scale(), 4 * std::sqrt(2.0), 1e-9);
    ExpectNear(view.ToFrame(pointer), under, 1e-9);
    // Out again the same way.
    view.Step(-1, pointer);
    EXPECT_NEAR(view.Scale(), 4, 1e-9);
    ExpectNear(view.ToFrame(pointer), under, 1e-9);
  }
}

TEST(PictureViewTest, TheScaleStaysBetweenTheWholeFrameAnd32AndThePictureOverTheArea) {
  PictureView view(QSize(352, 288), QSize(640, 480));
  view.Step(-3);
  EXPECT_DOUBLE_EQ(view.Scale(), 0.55);
  EXPECT_FALSE(view.Zoomed());
  view.Step(+40, QPointF(10, 10));
  EXPECT_DOUBLE_EQ(view.Scale(), PictureView::MaxScale);
  // Near a corner the view stops at the frame's edge rather than show dark.
  view.Pan(QPointF(100000, 100000));
  EXPECT_EQ(view.VisibleFrame().topLeft(), QPointF(0, 0));
  EXPECT_EQ(view.DrawnArea(), QRect(0, 0, 352, 288));
  view.Pan(QPointF(-100000, -100000));
  EXPECT_NEAR(view.VisibleFrame().right(), 640, 1e-9);
  EXPECT_NEAR(view.VisibleFrame().bottom(), 480, 1e-9);
  // Zoomed out to the whole frame it is centred again, exactly.
  view.Step(-40);
  EXPECT_FALSE(view.Zoomed());
  EXPECT_EQ(view.DrawnArea(), QRect(0, 12, 352, 264));
  // A side the zoomed frame does not fill stays centred: 640 x 480 at 0.6
  // is 384 wide, over the area, and 288 high, just the area.
  view.ZoomAbout(QPointF(0, 0), 0.6 / 0.55);
  view.Pan(QPointF(0, 50));
  EXPECT_NEAR(view.VisibleFrame().top(), 0, 1e-9);
  EXPECT_NEAR(view.VisibleFrame().height(), 480, 1e-9);
}

TEST(PictureViewTest, APanMovesTheFrameWithThePointerAndOneToOneAndWholeComeBack) {
  PictureView view(QSize(352, 288), QSize(352, 288));
  view.Step(+4);  // 4 screen pixels a frame pixel, about the centre
  EXPECT_NEAR(view.Scale(), 4, 1e-12);
  ExpectNear(view.ToFrame(QPointF(176, 144)), QPointF(176, 144));
  const QPointF grabbed = view.ToFrame(QPointF(200, 150));
  view.Pan(QPointF(-30, 12));
  ExpectNear(view.ToFrame(QPointF(170, 162)), grabbed);
  // One recorded pixel per screen pixel.
  view.ShowActualSize();
  EXPECT_DOUBLE_EQ(view.Scale(), 1);
  EXPECT_FALSE(view.Zoomed());
  ExpectNear(view.ToFrame(QPointF(176, 144)), QPointF(176, 144));  // 1:1 is the whole of this frame
  // In an area larger than the frame, 1:1 is the frame at its own size,
  // centred, below the whole frame's scale.
  view.SetArea(QSize(1280, 960));
  view.Step(+2);
  view.ShowActualSize();
  EXPECT_DOUBLE_EQ(view.Scale(), 1);
  EXPECT_EQ(view.DrawnArea(), QRect(464, 336, 352, 288));
  view.ShowWhole();
  EXPECT_DOUBLE_EQ(view.Scale(), 960.0 / 288);

}

TEST(PictureViewTest, MapsBothWaysAndKeepsTheZoomWhenTheAreaOrFrameStays) {
  PictureView view(QSize(500, 400), QSize(640, 480));
  view.Step(+3, QPointF(120, 90));
  for (const QPointF p : {QPointF(0, 0), QPointF(499, 399), QPointF(123.25, 77.5)}) {
    ExpectNear(view.ToArea(view.ToFrame(p)), p, 1e-9);
  }
  const QRectF r(10, 20, 30, 40);
  const QRectF back = view.ToFrame(view.ToArea(r));
  EXPECT_NEAR(back.left(), 10, 1e-9);
  EXPECT_NEAR(back.bottom(), 60, 1e-9);
  // The next frame of the same size: the same spot stays shown.
  const QRectF shown = view.VisibleFrame();
  view.SetFrame(QSize(640, 480));
  EXPECT_EQ(view.VisibleFrame(), shown);
  // A larger area keeps the zoom relative to the whole frame, about the
  // same centre.
  const double relative = view.Scale() / view.FitScale();
  const QPointF centre = view.ToFrame(QPointF(250, 200));
  view.SetArea(QSize(1000, 800));
  EXPECT_NEAR(view.Scale() / view.FitScale(), relative, 1e-12);
  ExpectNear(view.ToFrame(QPointF(500, 400)), centre, 1e-9);
  // A frame of another size shows whole.
  view.SetFrame(QSize(352, 288));
  EXPECT_FALSE(view.Zoomed());
}

TEST(PictureViewTest, APartKeptIsShownAgainWholeAndCentred) {
  PictureView view(QSize(352, 288), QSize(640, 480));
  view.Step(+5, QPointF(300, 40));
  view.Pan(QPointF(-17, 9));
  const QRectF kept = view.VisibleFrame();
  PictureView again(QSize(352, 288), QSize(640, 480));
  again.ShowPart(kept);
  EXPECT_NEAR(again.Scale(), view.Scale(), 1e-9);
  ExpectNear(again.VisibleFrame().topLeft(), kept.topLeft(), 1e-9);
  // In an area of another shape the part is shown whole, centred.
  PictureView wide(QSize(704, 288), QSize(640, 480));
  wide.ShowPart(QRectF(100, 100, 88, 72));
  EXPECT_NEAR(wide.Scale(), 4, 1e-9);
  ExpectNear(wide.ToFrame(QPointF(352, 144)), QPointF(144, 136), 1e-9);
  // A part beyond the limits ends at the frame's edge and the largest scale.
  wide.ShowPart(QRectF(630, 470, 2, 2));
  EXPECT_DOUBLE_EQ(wide.Scale(), PictureView::MaxScale);
  EXPECT_NEAR(wide.VisibleFrame().right(), 640, 1e-9);
}

}  // namespace
