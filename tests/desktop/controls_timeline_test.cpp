// The timeline control: its ticks and whole labels at every zoom, the times a
// click, a drag and the hover choose, the wheel's zoom and the Shift-drag's
// pan, which never rest on a gap alone, fit all and centring, the outlier
// marks, and what its band draws where.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <QTimeZone>
#include <QWheelEvent>

#include <chrono>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "desktop/timeline.h"

namespace kesto::desktop {

// Drives a timeline control with mouse and wheel events and checks the times it reports, the span
// it shows and the pixels it paints. Times are built in UTC by At and OnDay, and Text turns them
// back into strings for comparison. The fixture fixes the size and the recording, so an expected
// time can be worked out from a column; it gathers the control's signals in chosen_ and hovers_.
// What is painted is read back by counting pixels of one colour in a column. PrintTo stands
// outside the unnamed namespace so that GoogleTest finds it by argument lookup and prints spans
// readably.
void PrintTo(const TimelineSpan& span, std::ostream* out) {
  for (const TimelineTime when : {span.From, span.To}) {
    *out << QDateTime::fromSecsSinceEpoch(when.time_since_epoch().count(), QTimeZone::utc())
                .toString(QStringLiteral(" yyyy-MM-dd HH:mm:ss"))
                .toStdString();
  }
}

namespace {

using namespace std::chrono;

// Pure UTC arithmetic, matched by the UTC formatting in Text, so the results do not depend on the
// machine's time zone.
TimelineTime OnDay(int day, int hour, int minute, int second = 0) {
  return sys_days{year{2024} / 3 / day} + hours(hour) + minutes(minute) + seconds(second);
}
TimelineTime At(int hour, int minute, int second = 0) { return OnDay(15, hour, minute, second); }

// A time as the tests write it, "HH:mm:ss" of its own fields.
std::string Text(TimelineTime when) {
  return QDateTime::fromSecsSinceEpoch(when.time_since_epoch().count(), QTimeZone::utc())
      .toString(QStringLiteral("HH:mm:ss"))
      .toStdString();
}
std::vector<std::string> Texts(const std::vector<TimelineTime>& times) {
  std::vector<std::string> texts;
  for (const TimelineTime when : times) texts.push_back(Text(when));
  return texts;
}

bool IsRecorded(QColor c) { return c == QColor(58, 110, 165); }
bool IsDamaged(QColor c) { return c == QColor(220, 0, 0); }
// Teal at any strength over the band's white.
bool IsActivity(QColor c) { return std::abs(c.hsvHue() - 180) <= 8 && c.hsvSaturation() >= 30; }
bool IsCursor(QColor c) { return c == QColor(0, 0, 128); }
bool IsOutlierMark(QColor c) { return c == QColor(230, 120, 0); }
bool IsMarked(QColor c) { return c == QColor(255, 214, 90); }

// Pixels of a column, above the axis's labels unless told otherwise.
int CountInColumn(const QImage& image, int x, const std::function<bool(QColor)>& is, int rows = 48) {
  // The fixture's control is 72 pixels high, so by default the lowest 24 rows are left out.
  int count = 0;
  for (int y = 0; y < rows; ++y) count += is(image.pixelColor(x, y)) ? 1 : 0;
  return count;
}

// Two hours from 10:00 on 721 pixels: ten seconds a pixel, 11:00 at x = 360.
class TimelineTest : public ::testing::Test {
 protected:
  // One more than 720, because the first and last columns stand for the two ends: 7200 seconds
  // over 720 steps.
  static constexpr int Width = 721;

  void SetUp() override {
    QFont font = QApplication::font();
    // A fixed size keeps the label widths, and with them the tick steps, from following the
    // default font size.
    font.setPixelSize(11);
    timeline_.setFont(font);
    timeline_.setGeometry(40, 300, Width, 72);  // room on the screen above it for the hover picture
    timeline_.SetStretches({{At(10, 0), At(12, 0)}});
    timeline_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&timeline_));
    QObject::connect(&timeline_, &Timeline::TimeChosen, [this](TimelineTime when) { chosen_.push_back(when); });
    QObject::connect(&timeline_, &Timeline::HoverAt,
                     [this](TimelineTime when, QPoint at) { hovers_.emplace_back(Text(when), at); });
  }

  void Wheel(int x, double notches) {
    const QPointF at(x, 30);
    // Qt counts 120 units of angle to a wheel notch, so half a notch is sent as 60. A positive
    // value turns the wheel up.
    QWheelEvent wheel(at, timeline_.mapToGlobal(at), QPoint(), QPoint(0, static_cast<int>(notches * 120)),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&timeline_, &wheel);
  }

  void Hover(QPoint at) {
    // No button is held, which makes this a hover and not a drag. It is sent directly, so its
    // signals have arrived when the call returns.
    QMouseEvent move(QEvent::MouseMove, at, timeline_.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&timeline_, &move);
  }

  QImage Picture() { return timeline_.grab().toImage(); }
  // The nearest whole column, for reading pixels at a given time.
  int XOf(TimelineTime when) const { return static_cast<int>(std::lround(timeline_.XOf(when))); }

  Timeline timeline_;
  std::vector<TimelineTime> chosen_;
  std::vector<std::pair<std::string, QPoint>> hovers_;
};

// From two and a half days down to ten seconds, notch by notch: at every
// zoom the labels stand apart inside the control a step apart, and the step
// only shrinks as the view narrows.
TEST_F(TimelineTest, TicksFollowTheZoomWithoutOverlapping) {
  timeline_.SetStretches({{OnDay(13, 18, 0), OnDay(16, 6, 0)}});
  std::set<seconds> steps;
  // Larger than every real step, so the first comparison passes.
  seconds previous = seconds::max();
  // The view starts at 216000 seconds and each notch divides it by 1.25, so ten seconds are
  // reached after about 45 notches. The remaining rounds check the ticks at the limit.
  for (int notch = 0; notch < 60; ++notch) {
    const seconds step = timeline_.TickStep();
    const std::vector<TimelineTick> ticks = timeline_.Ticks();
    SCOPED_TRACE(notch);
    ASSERT_GE(ticks.size(), 2u);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      EXPECT_GE(ticks[i].LabelRect.left(), 0);
      EXPECT_LT(ticks[i].LabelRect.right(), Width);
      // Ticks lie on whole multiples of the step since the epoch, not at distances from the left
      // edge, so they keep to round times wherever the view begins.
      EXPECT_EQ(ticks[i].When.time_since_epoch() % step, seconds(0));
      if (i == 0) continue;
      EXPECT_EQ(ticks[i].When - ticks[i - 1].When, step);
      // Neighbouring labels must be more than four pixels apart, not merely free of overlap.
      EXPECT_LT(ticks[i - 1].LabelRect.right() + 4, ticks[i].LabelRect.left())
          << ticks[i - 1].Label.toStdString() << " " << ticks[i].Label.toStdString();
    }
    EXPECT_LE(step, previous);
    previous = step;
    steps.insert(step);
    Wheel(Width / 2, 1);
  }
  EXPECT_EQ(timeline_.Shown().To - timeline_.Shown().From, seconds(10));
  EXPECT_GE(*steps.rbegin(), hours(6));
  EXPECT_LE(*steps.begin(), seconds(5));
  // At least nine different steps came up on the way, so the zoom passes through the ladder
  // instead of jumping over it.
  EXPECT_GE(steps.size(), 9u);
}

// The labels are drawn whole, in the control's own font, even where that is
// smaller than the application's: each label's pixels are those of its text
// drawn alone, nothing stands beside it, and a tick at an edge keeps its
// label, moved inside.
TEST_F(TimelineTest, NoLabelIsCutAtEitherEdgeAtAnyZoom) {
  QFont small = QApplication::font();
  small.setPixelSize(std::max(6, QFontInfo(QApplication::font()).pixelSize() - 4));
  timeline_.setFont(small);
  const QColor background = timeline_.palette().color(QPalette::Window);
  const auto alone = [&](const TimelineTick& tick) {
    QPixmap pixmap(tick.LabelRect.size());
    pixmap.fill(background);
    QPainter painter(&pixmap);
    painter.setFont(small);
    painter.setPen(QColor(0, 0, 128));
    painter.drawText(QRect(QPoint(0, 0), tick.LabelRect.size()), Qt::AlignCenter, tick.Label);
    painter.end();
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
  };
  const struct {
    const char* what;
    TimelineSpan view;
  } cases[] = {
      {"hours, ticks at both edges", {At(10, 0), At(12, 0)}},
      {"minutes", {At(10, 30), At(10, 40)}},
      {"seconds, a tick on the first column", {At(10, 30), At(10, 31)}},
      {"ten seconds", {At(10, 30), At(10, 30, 10)}},
      {"seconds, ticks just inside the edges", {At(10, 30, 59), At(10, 32, 1)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    timeline_.ShowSpan(c.view);
    const QImage picture = Picture().convertToFormat(QImage::Format_RGB32);
    const std::vector<TimelineTick> ticks = timeline_.Ticks();
    ASSERT_GE(ticks.size(), 2u);
    for (const TimelineTick& tick : ticks) {
      SCOPED_TRACE(tick.Label.toStdString());
      ASSERT_GE(tick.LabelRect.left(), 0);
      ASSERT_LT(tick.LabelRect.right(), Width);
      EXPECT_TRUE(picture.copy(tick.LabelRect) == alone(tick));
      for (const int x : {tick.LabelRect.left() - 1, tick.LabelRect.right() + 1}) {
        if (x < 0 || x >= Width) continue;
        for (int y = tick.LabelRect.top(); y <= tick.LabelRect.bottom(); ++y) {
          ASSERT_EQ(picture.pixelColor(x, y), background) << x << "," << y;
        }
      }
    }
  }
  // A tick on the first column keeps its label, shifted inside, where its
  // neighbour leaves room.
  timeline_.ShowSpan({At(10, 30), At(10, 32)});
  EXPECT_EQ(timeline_.Ticks().front().When, At(10, 30));
  EXPECT_EQ(timeline_.Ticks().front().LabelRect.left(), 0);
}

TEST_F(TimelineTest, ClickChoosesTheTimeUnderThePointer) {
  // Over the whole recording, x = 37 is 370 seconds, or 6:10 after the start. In the narrow view x
  // = 104 is 10.4 seconds, which gives 10.
  const struct {
    std::optional<TimelineSpan> view;  // none for the whole recording
    int x;
    const char* expected;
  } cases[] = {
      {std::nullopt, 0, "10:00:00"},
      {std::nullopt, 360, "11:00:00"},
      {std::nullopt, Width - 1, "12:00:00"},
      {std::nullopt, 37, "10:06:10"},
      // 72 seconds: a tenth of a second a pixel.
      {TimelineSpan{At(10, 30), At(10, 31, 12)}, 0, "10:30:00"},
      {TimelineSpan{At(10, 30), At(10, 31, 12)}, 104, "10:30:10"},
      {TimelineSpan{At(10, 30), At(10, 31, 12)}, Width - 1, "10:31:12"},
  };
  for (const auto& c : cases) {
    // Sets the view anew for each case, the full one included, so that no case inherits the zoom
    // of the one before.
    timeline_.ShowSpan(c.view.value_or(TimelineSpan{At(10, 0), At(12, 0)}));
    chosen_.clear();
    QTest::mouseClick(&timeline_, Qt::LeftButton, Qt::NoModifier, QPoint(c.x, 30));
    EXPECT_EQ(Texts(chosen_), std::vector<std::string>{c.expected}) << c.x;
  }
}

TEST_F(TimelineTest, DragChoosesAsTheSecondChangesAndHoldsToTheEnds) {
  // Column 100 is 1000 seconds, or 10:16:40, and the press itself already chooses it.
  QTest::mousePress(&timeline_, Qt::LeftButton, Qt::NoModifier, QPoint(100, 30));
  QTest::mouseMove(&timeline_, QPoint(100, 50));  // the same second: asks nothing new
  QTest::mouseMove(&timeline_, QPoint(101, 30));
  // Far outside the control: the time is held at 12:00:00 here and at 10:00:00 on the other side.
  QTest::mouseMove(&timeline_, QPoint(5000, 30));
  QTest::mouseMove(&timeline_, QPoint(-50, 30));
  QTest::mouseRelease(&timeline_, Qt::LeftButton, Qt::NoModifier, QPoint(-50, 30));
  // With the button up a move must choose nothing.
  Hover(QPoint(200, 30));
  // The same second as the drag's last choice, yet it is reported again: the memory that silences
  // repeats lasts for one press.
  QTest::mouseClick(&timeline_, Qt::LeftButton, Qt::NoModifier, QPoint(0, 30));  // a new click asks again
  EXPECT_EQ(Texts(chosen_), (std::vector<std::string>{"10:16:40", "10:16:50", "12:00:00", "10:00:00", "10:00:00"}));
}

TEST_F(TimelineTest, WheelZoomsAboutThePointer) {
  const struct {
    TimelineSpan view;
    int x;
    double notches;  // up zooms in
  } cases[] = {
      {{At(10, 0), At(12, 0)}, 100, 3},
      {{At(10, 0), At(12, 0)}, 650, 1},
      {{At(10, 40), At(11, 20)}, 360, -2},
      {{At(10, 40), At(11, 20)}, 20, -1},
      {{At(10, 40), At(11, 20)}, 700, 0.5},  // a fine-grained wheel's half notch
  };
  for (const auto& c : cases) {
    timeline_.ShowSpan(c.view);
    // Taken before the wheel turns. The same column must show the same second afterwards, since
    // the pointer is the fixed point of the zoom.
    const std::optional<TimelineTime> under = timeline_.TimeAt(c.x);
    Wheel(c.x, c.notches);
    ASSERT_TRUE(under);
    EXPECT_EQ(Text(*timeline_.TimeAt(c.x)), Text(*under)) << c.x;
    const TimelineSpan shown = timeline_.Shown();
    // Each notch changes the span by a factor of 1.25: three notches turn 7200 seconds into about
    // 3686, and two notches back turn 2400 into 3750. The views that zoom out lie far enough
    // inside the recording not to be held at an end.
    const double expected = static_cast<double>((c.view.To - c.view.From).count()) / std::pow(1.25, c.notches);
    EXPECT_NEAR(static_cast<double>((shown.To - shown.From).count()), expected, 1.0) << c.x;
  }
}

TEST_F(TimelineTest, ZoomStopsAtTenSecondsAndAtTheWholeRecording) {
  // Thirty notches bring 7200 seconds down to the limit; the other ten must leave the view as it
  // is.
  for (int notch = 0; notch < 40; ++notch) Wheel(300, 1);
  EXPECT_EQ(timeline_.Shown().To - timeline_.Shown().From, seconds(10));
  for (int notch = 0; notch < 40; ++notch) Wheel(300, -1);
  EXPECT_EQ(timeline_.Shown(), (TimelineSpan{At(10, 0), At(12, 0)}));
  // A span wider than the recording is cut to the recording.
  timeline_.ShowSpan({At(9, 0), At(13, 0)});
  EXPECT_EQ(timeline_.Shown(), (TimelineSpan{At(10, 0), At(12, 0)}));

  // A recording of one frame is shown in the middle of ten seconds.
  timeline_.SetStretches({{At(11, 0), At(11, 0)}});
  EXPECT_EQ(timeline_.Shown(), (TimelineSpan{At(10, 59, 55), At(11, 0, 5)}));
  // Column 360 is the middle of 721, so it must hit the one recorded second exactly.
  QTest::mouseClick(&timeline_, Qt::LeftButton, Qt::NoModifier, QPoint(360, 30));
  EXPECT_EQ(Texts(chosen_), std::vector<std::string>{"11:00:00"});
}

TEST_F(TimelineTest, ShiftDragPansWithoutChoosing) {
  // 40 minutes on 720 pixel steps: 90 pixels are five minutes.
  const struct {
    int dx;
    TimelineSpan expected;
  } cases[] = {
      {-90, {At(10, 45), At(11, 25)}},
      {90, {At(10, 35), At(11, 15)}},
      {-5000, {At(11, 20), At(12, 0)}},  // held at the recording's end
      {5000, {At(10, 0), At(10, 40)}},
  };
  for (const auto& c : cases) {
    // Each case starts from the same view, 20 minutes or more from both ends of the shown
    // recording's middle hour.
    timeline_.ShowSpan({At(10, 40), At(11, 20)});
    QTest::mousePress(&timeline_, Qt::LeftButton, Qt::ShiftModifier, QPoint(360, 30));
    // The way is covered in two moves to show that they do not add up wrongly: counting each from
    // the press would pan 45 and then 90 more pixels, 135 instead of 90.
    QTest::mouseMove(&timeline_, QPoint(360 + c.dx / 2, 30));
    QTest::mouseMove(&timeline_, QPoint(360 + c.dx, 30));
    QTest::mouseRelease(&timeline_, Qt::LeftButton, Qt::ShiftModifier, QPoint(360 + c.dx, 30));
    // Dragging to the left brings later times into view. At an end the span keeps its 40 minutes
    // and stops there, rather than shrinking.
    EXPECT_EQ(timeline_.Shown(), c.expected) << c.dx;
  }
  EXPECT_TRUE(chosen_.empty());
}

TEST_F(TimelineTest, ActivityBandShowsActivityWhereItIsAndOnlyThere) {
  timeline_.SetActivity({{At(10, 50), At(10, 50), 1.0}});
  // Gives the first list a chance to be painted, so that anything left of it would show at 10:50
  // in the picture below.
  QApplication::processEvents();
  // A later scan's list replaces the earlier one.
  timeline_.SetActivity({{At(10, 20), At(10, 30), 1.0},
                         {At(11, 30), At(11, 30), 0.3},
                         {At(11, 0), At(11, 5), 0.0}});
  const QImage picture = Picture();
  const struct {
    TimelineTime when;
    bool active;
  } cases[] = {
      {At(10, 20), true}, {At(10, 25), true}, {At(10, 30), true}, {At(11, 30), true},
      {At(10, 19), false}, {At(10, 31), false}, {At(10, 50), false}, {At(11, 2), false}, {At(11, 50), false},
  };
  // 10:19 and 10:31 lie six columns outside the active stretch. The entry with strength 0.0 must
  // leave 11:02 blank.
  for (const auto& c : cases) {
    EXPECT_EQ(CountInColumn(picture, XOf(c.when), IsActivity) > 0, c.active) << Text(c.when);
  }
  // The strength shows in how many pixels of the column are coloured: 1.0 must give more than
  // twice as many as 0.3.
  EXPECT_GT(CountInColumn(picture, XOf(At(10, 25)), IsActivity),
            2 * CountInColumn(picture, XOf(At(11, 30)), IsActivity));

  // Ten seconds across: the one sample is the one column it falls on.
  timeline_.ShowSpan({At(11, 29, 55), At(11, 30, 5)});
  // One second is now 72 columns wide. The sample falls on column 360, and the columns checked on
  // either side are 60 away, less than a second.
  const QImage close = Picture();
  EXPECT_GT(CountInColumn(close, 360, IsActivity), 0);
  EXPECT_EQ(CountInColumn(close, 300, IsActivity), 0);
  EXPECT_EQ(CountInColumn(close, 420, IsActivity), 0);
}

TEST_F(TimelineTest, StripShowsStretchesGapsAndDamagedFrames) {
  // Both lists are given out of time order, so the strip must not depend on the order of its
  // input.
  timeline_.SetStretches({{At(11, 0), At(12, 0)}, {At(10, 0), At(10, 40)}});
  timeline_.SetDamaged({At(11, 30), At(10, 10)});
  const QImage picture = Picture();
  enum Seen { Recorded, Gap, Damaged };
  const struct {
    TimelineTime when;
    Seen seen;
  } cases[] = {
      {At(10, 0), Recorded}, {At(10, 39), Recorded}, {At(10, 41), Gap},     {At(10, 50), Gap},
      {At(10, 59), Gap},     {At(11, 0), Recorded},  {At(11, 30), Damaged}, {At(10, 10), Damaged},
      {At(11, 40), Recorded}, {At(12, 0), Recorded},
  };
  for (const auto& c : cases) {
    const int x = XOf(c.when);
    // The two checks exclude each other: a damaged frame's column shows no recorded colour in the
    // rows counted. At ten seconds a pixel, a single damaged frame still has to take its whole
    // column.
    EXPECT_EQ(CountInColumn(picture, x, IsRecorded) > 0, c.seen == Recorded) << Text(c.when);
    EXPECT_EQ(CountInColumn(picture, x, IsDamaged) > 0, c.seen == Damaged) << Text(c.when);
  }
}

// One frame stamped a year off, after or before two hours of frames: the
// two hours still span the width, and the frame is a mark at its edge,
// whose click goes to it.
TEST_F(TimelineTest, AFrameAYearOffIsAMarkAtTheEdgeAndTheRecordingSpansTheWidth) {
  const TimelineStretch hours{At(10, 0), At(12, 0), 7200};
  const TimelineTime yearOn = At(11, 0) + days(365);
  const TimelineTime yearBack = At(11, 0) - days(365);
  const struct {
    const char* what;
    TimelineTime outlier;
    int markColumn, bareColumn;
  } cases[] = {
      {"a year on: marked at the right", yearOn, Width - 2, 1},
      {"a year back: marked at the left", yearBack, 1, Width - 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    timeline_.SetStretches({{c.outlier, c.outlier, 1}, hours});
    EXPECT_EQ(timeline_.Recording(), (TimelineSpan{At(10, 0), At(12, 0)}));
    EXPECT_EQ(timeline_.Shown(), (TimelineSpan{At(10, 0), At(12, 0)}));
    const QImage picture = Picture();
    for (const int x : {10, 100, 360, 600, Width - 10}) {
      EXPECT_GT(CountInColumn(picture, x, IsRecorded), 0) << x;
      EXPECT_EQ(CountInColumn(picture, x, IsOutlierMark), 0) << x;
    }
    EXPECT_GT(CountInColumn(picture, c.markColumn, IsOutlierMark), 0);
    EXPECT_EQ(CountInColumn(picture, c.bareColumn, IsOutlierMark), 0);
    // Hovering over the mark asks for the outlier, and so does a click.
    hovers_.clear();
    Hover(QPoint(c.markColumn, 40));
    ASSERT_EQ(hovers_.size(), 1u);
    EXPECT_EQ(hovers_[0].first, Text(c.outlier));
    EXPECT_NE(Text(c.outlier), Text(*timeline_.TimeAt(c.markColumn)));
    chosen_.clear();
    QTest::mouseClick(&timeline_, Qt::LeftButton, Qt::NoModifier, QPoint(c.markColumn, 40));
    EXPECT_EQ(chosen_, std::vector<TimelineTime>{c.outlier});
    // Zoomed in, the view's edges are no longer the recording's: no mark.
    timeline_.ShowSpan({At(10, 30), At(11, 30)});
    EXPECT_EQ(CountInColumn(Picture(), c.markColumn, IsOutlierMark), 0);
  }
}

// A clock that stepped back: a stretch inside an earlier one's time, and a
// long one that ends after a later one, all drawn, wherever the view starts.
TEST_F(TimelineTest, OverlappingStretchesAreAllDrawn) {
  timeline_.SetStretches({{At(10, 0), At(11, 30), 5400}, {At(10, 20), At(10, 30), 600}, {At(11, 40), At(12, 0), 1200}});
  for (const TimelineSpan view : {TimelineSpan{At(10, 0), At(12, 0)}, TimelineSpan{At(11, 0), At(11, 20)}}) {
    timeline_.ShowSpan(view);
    const QImage picture = Picture();
    EXPECT_GT(CountInColumn(picture, 360, IsRecorded), 0) << Text(view.From);
  }
  timeline_.ShowSpan({At(10, 0), At(12, 0)});
  EXPECT_EQ(CountInColumn(Picture(), XOf(At(11, 35)), IsRecorded), 0);
}

TEST_F(TimelineTest, FitAllShowsTheRecordingAndCentringFollowsTheShownFrame) {
  timeline_.ShowSpan({At(10, 10), At(10, 20)});
  timeline_.SetShownTime(At(11, 30));
  timeline_.CentreOnShown();
  EXPECT_EQ(timeline_.Shown(), (TimelineSpan{At(11, 25), At(11, 35)}));
  // Near the end the view holds to it.
  timeline_.SetShownTime(At(11, 58));
  timeline_.CentreOnShown();
  EXPECT_EQ(timeline_.Shown(), (TimelineSpan{At(11, 50), At(12, 0)}));
  // The context menu's "fit all".
  EXPECT_EQ(timeline_.contextMenuPolicy(), Qt::ActionsContextMenu);
  ASSERT_TRUE(timeline_.actions().contains(timeline_.FitAllAction()));
  timeline_.FitAllAction()->trigger();
  EXPECT_EQ(timeline_.Shown(), (TimelineSpan{At(10, 0), At(12, 0)}));
  // With an outlier, all is the recording's body.
  timeline_.SetStretches({{At(10, 0), At(12, 0), 7200}, {At(10, 0) + days(30), At(10, 0) + days(30), 1}});
  timeline_.ShowSpan({At(10, 10), At(10, 20)});
  timeline_.FitAll();
  EXPECT_EQ(timeline_.Shown(), (TimelineSpan{At(10, 0), At(12, 0)}));
}

// Two parts, 10:00 to 10:40 and 11:20 to 12:00: neither the wheel nor the
// Shift-drag leaves a view that shows the gap alone.
TEST_F(TimelineTest, WheelAndPanNeverRestOnTheGapAlone) {
  timeline_.SetStretches({{At(10, 0), At(10, 40), 2400}, {At(11, 20), At(12, 0), 2400}});
  EXPECT_EQ(timeline_.Shown(), (TimelineSpan{At(10, 0), At(12, 0)}));
  const auto recordedInView = [this] {
    const TimelineSpan shown = timeline_.Shown();
    return shown.From <= At(10, 40) || shown.To >= At(11, 20);
  };
  for (int notch = 0; notch < 30; ++notch) {
    Wheel(360, 1);  // 11:00, in the gap's middle
    ASSERT_TRUE(recordedInView()) << notch;
  }
  EXPECT_EQ(timeline_.Shown().To - timeline_.Shown().From, seconds(10));
  // The least move that brings a part's end to an edge: back to the first
  // part's end, or on to the second's start, whichever is nearer.
  timeline_.ShowSpan({At(10, 50), At(11, 0)});
  EXPECT_EQ(timeline_.Shown(), (TimelineSpan{At(10, 40), At(10, 50)}));
  timeline_.ShowSpan({At(11, 5), At(11, 15)});
  EXPECT_EQ(timeline_.Shown(), (TimelineSpan{At(11, 10), At(11, 20)}));
  // A pan across the gap, step by step.
  timeline_.ShowSpan({At(10, 30), At(10, 40)});
  QTest::mousePress(&timeline_, Qt::LeftButton, Qt::ShiftModifier, QPoint(700, 30));
  for (int x = 700; x >= -6000; x -= 100) {
    QTest::mouseMove(&timeline_, QPoint(x, 30));
    ASSERT_TRUE(recordedInView()) << x;
  }
  QTest::mouseRelease(&timeline_, Qt::LeftButton, Qt::ShiftModifier, QPoint(-6000, 30));
  EXPECT_EQ(timeline_.Shown(), (TimelineSpan{At(11, 50), At(12, 0)}));
}

TEST_F(TimelineTest, TheMarkedStretchIsShaded) {
  timeline_.SetMarked(TimelineSpan{At(11, 0), At(10, 30)});  // in either order
  QImage picture = Picture();
  for (const TimelineTime when : {At(10, 30), At(10, 45), At(11, 0)}) {
    EXPECT_GT(CountInColumn(picture, XOf(when), IsMarked), 10) << Text(when);
  }
  for (const TimelineTime when : {At(10, 20), At(11, 10), At(11, 50)}) {
    EXPECT_EQ(CountInColumn(picture, XOf(when), IsMarked), 0) << Text(when);
  }
  timeline_.SetMarked(std::nullopt);
  picture = Picture();
  EXPECT_EQ(CountInColumn(picture, XOf(At(10, 45)), IsMarked), 0);
}

TEST_F(TimelineTest, HoverAsksForTheTimeAndShowsTheAnswerAboveTheControl) {
  Hover(QPoint(360, 30));
  Hover(QPoint(360, 40));  // the same second
  // One column further is ten seconds later, so this asks again, whereas the move straight down
  // did not.
  Hover(QPoint(361, 40));
  EXPECT_EQ(hovers_, (std::vector<std::pair<std::string, QPoint>>{{"11:00:00", QPoint(360, 30)},
                                                                 {"11:00:10", QPoint(361, 40)}}));
  EXPECT_TRUE(chosen_.empty());

  // Wider than the 200 pixels allowed for the popup below, so the picture has to be made smaller.
  QImage frame(360, 300, QImage::Format_RGB32);
  frame.fill(Qt::darkGreen);
  timeline_.ShowHoverPicture(frame, QStringLiteral("11:00:10"));
  const auto* popup = timeline_.findChild<QWidget*>(QStringLiteral("TimelineHoverPicture"));
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->isVisible());
  // Brought into screen coordinates, in which the popup's geometry is compared.
  const QRect control(timeline_.mapToGlobal(QPoint(0, 0)), timeline_.size());
  EXPECT_LE(popup->geometry().bottom(), control.top());
  EXPECT_LE(popup->width(), 200);
  // The popup is centred over the last hovered column. Two pixels are allowed for rounding.
  EXPECT_NEAR(popup->geometry().center().x(), control.left() + 361, 2);
}

TEST_F(TimelineTest, HoverPictureHidesWithTheHoverAndLateAnswersStayHidden) {
  // Two ways to end a hover: the pointer leaves, or a button goes down. The press comes last
  // because it stays held until the release after the loop.
  const std::function<void()> endings[] = {
      [this] {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&timeline_, &leave);
      },
      [this] { QTest::mousePress(&timeline_, Qt::LeftButton, Qt::NoModifier, QPoint(200, 30)); },
  };
  const auto* popup = timeline_.findChild<QWidget*>(QStringLiteral("TimelineHoverPicture"));
  ASSERT_NE(popup, nullptr);
  for (std::size_t i = 0; i < std::size(endings); ++i) {
    Hover(QPoint(300, 30));
    // An empty image still opens the popup while the pointer hovers, so a hidden popup later on is
    // due to the ending and not to the missing picture.
    timeline_.ShowHoverPicture(QImage(), QStringLiteral("10:50:00"));
    ASSERT_TRUE(popup->isVisible()) << i;
    endings[i]();
    EXPECT_FALSE(popup->isVisible()) << i;
    // An answer that arrives after the hover has ended must not open the popup again.
    timeline_.ShowHoverPicture(QImage(), QStringLiteral("10:50:00"));
    EXPECT_FALSE(popup->isVisible()) << i;
  }
  QTest::mouseRelease(&timeline_, Qt::LeftButton, Qt::NoModifier, QPoint(200, 30));
}

// Playback moves the cursor every frame: it repaints nothing while the cursor
// stays on its column, and otherwise the columns it leaves and enters.
class PaintCountingTimeline : public Timeline {
 public:
  int paints = 0;
  QRegion painted;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    // Adds up the regions of all paint events since the last reset, so the checks see the whole
    // repainted area.
    painted += event->region();
    Timeline::paintEvent(event);
  }
};

TEST(TimelineCursor, RepaintsOnlyWhereTheCursorMoved) {
  PaintCountingTimeline timeline;
  timeline.resize(721, 72);
  timeline.SetStretches({{At(10, 0), At(12, 0)}});
  timeline.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&timeline));
  timeline.SetShownTime(At(10, 30));
  // Lets the first full paints happen now, so they are not counted as caused by a cursor move.
  QApplication::processEvents();

  // Paint events come from the event loop, so the counters are cleared first and read after the
  // events have run.
  const auto moveTo = [&timeline](TimelineTime when) {
    timeline.paints = 0;
    timeline.painted = QRegion();
    timeline.SetShownTime(when);
    QApplication::processEvents();
  };
  // From column 180 to 180.3, which is still the same column.
  moveTo(At(10, 30, 3));  // a third of a pixel
  EXPECT_EQ(timeline.paints, 0);

  moveTo(At(11, 0));
  EXPECT_EQ(timeline.paints, 1);
  EXPECT_TRUE(timeline.painted.contains(QPoint(180, 30)));
  EXPECT_TRUE(timeline.painted.contains(QPoint(360, 30)));
  // The two columns are 180 apart, so a limit of 200 out of 721 leaves little beyond them to be
  // repainted.
  EXPECT_LT(timeline.painted.boundingRect().width(), 200);

  // Grabbing paints the control too, so it comes after the checks on the paint count and region.
  const QImage picture = timeline.grab().toImage();
  EXPECT_GT(CountInColumn(picture, 360, IsCursor), 10);
  EXPECT_EQ(CountInColumn(picture, 180, IsCursor), 0);
}

}  // namespace
}  // namespace kesto::desktop
