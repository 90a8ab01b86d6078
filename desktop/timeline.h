// The timeline under the player's picture: the recording's time along an
// axis whose ticks follow the zoom, the recorded stretches with the gaps
// between them left open, a band of activity, damaged frames marked and the
// shown frame's time as a cursor. It knows no recording: the window gives it
// plain times and answers its signals.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

class QAction;

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "desktop/time_axis.h"

namespace kesto::desktop {

// A moment as the recorder stamps it: its wall clock's calendar fields, with
// no time zone (the fields of the sys_seconds are the stamp's, as read).
using TimelineTime = std::chrono::sys_seconds;

// From To, both included: a stretch of frames stamped From up to To, or the
// span the timeline shows.
struct TimelineSpan {
  TimelineTime From;
  TimelineTime To;
  bool operator==(const TimelineSpan&) const = default;
};

// A recorded stretch: frames stamped From up to To, Frames of them.
struct TimelineStretch {
  TimelineTime From;
  TimelineTime To;
  std::int64_t Frames = 1;
};

// Activity found from From to To (a single sample has From == To) at its
// peak Strength, 0 for none to 1 for the most.
struct TimelineActivity {
  TimelineTime From;
  TimelineTime To;
  double Strength = 0;
};

// A bookmark at the time of its frame, with its note.
struct TimelineBookmark {
  TimelineTime When;
  QString Note;
};

// A labelled tick of the axis and where its label is drawn.
struct TimelineTick {
  TimelineTime When;
  QString Label;
  QRect LabelRect;
};

// The recording is its main body of stamps: frames stamped far outside it
// (a clock a year off for one frame) are marked at the edge they lie beyond,
// not spread across the axis, and a click on a mark chooses the nearest of them.
// Zoom: the wheel zooms around the pointer, from the whole recording down to
// MinimumShownSeconds across. The view stays within the recording and never
// rests on a gap alone: it is moved to the nearest recorded stretch.
// Left click or drag: TimeChosen for the time under the pointer (a drag
// clamps to the control's ends). Shift and left drag: pans, choosing nothing.
// Hover: HoverAt; the window answers with ShowHoverPicture.
class Timeline : public QWidget {
  Q_OBJECT

 public:
  static constexpr double MinimumShownSeconds = 10;

  explicit Timeline(QWidget* parent = nullptr);

  // The recorded stretches, in any order (overlapping ones are drawn as
  // one), split where their stamps break off for longer than breakSeconds;
  // the view goes back to the whole recording. Without stretches nothing is
  // drawn and nothing chosen.
  void SetStretches(std::vector<TimelineStretch> stretches, std::int64_t breakSeconds = 10);
  // The span the axis spans at most: the recording's main body.
  std::optional<TimelineSpan> Recording() const { return recording_; }
  // The stretches set aside as outliers, before and after the recording.
  const std::vector<TimelineSpan>& OutliersBefore() const { return before_; }
  const std::vector<TimelineSpan>& OutliersAfter() const { return after_; }
  // Replaces all activity; called again as a scan finds more.
  void SetActivity(std::vector<TimelineActivity> activity);
  const std::vector<TimelineActivity>& ActivityShown() const { return activity_; }
  void SetDamaged(std::vector<TimelineTime> damaged);
  // Frames outside the recording's own numbering, marked under the band.
  void SetOutsideIndex(std::vector<TimelineTime> outside);
  const std::vector<TimelineTime>& OutsideIndex() const { return outside_; }
  // Marked atop the band; hovering one adds its note to the hover's text.
  void SetBookmarks(std::vector<TimelineBookmark> bookmarks);
  // The note of the bookmark marked within a few pixels of x, the nearest.
  std::optional<QString> BookmarkNoteAt(double x) const;
  // The shown frame's time, or none for no cursor. Repaints only the columns
  // the cursor leaves and enters, and nothing while it stays on its column.
  void SetShownTime(std::optional<TimelineTime> when);

  // The stretch marked for export, shaded across the band; none for none.
  void SetMarked(std::optional<TimelineSpan> marked);
  const std::optional<TimelineSpan>& Marked() const { return marked_; }

  // Shows the whole recording ("fit all", also in the context menu through
  // FitAllAction, whose text the window gives).
  void FitAll();
  // Centres the view on the shown frame's time, at the same zoom.
  void CentreOnShown();
  QAction* FitAllAction() const { return fitAll_; }

  // The span shown across the width, rounded to whole seconds.
  TimelineSpan Shown() const;
  // Shows from from to to, held within the zoom's bounds and the recording.
  void ShowSpan(TimelineSpan span);

  // The time under x (pixels from the left, held to the control), rounded
  // to the nearest second; none without a recording.
  std::optional<TimelineTime> TimeAt(double x) const;
  // The position of when, in pixels from the left.
  double XOf(TimelineTime when) const;

  // The step between ticks at the present zoom, and the labelled ticks.
  std::chrono::seconds TickStep() const;
  std::vector<TimelineTick> Ticks() const;

  // The window's answer to HoverAt: a small picture of the frame nearest the
  // hovered time and a line of text, shown just above the control at the
  // pointer. A null picture shows the text alone. Ignored once the pointer
  // has left or a button is down: the answer came too late.
  void ShowHoverPicture(const QImage& picture, const QString& text);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // Asks the window to go to the frame nearest when: at a click, and during a
  // drag each time the time under the pointer moves to another second.
  void TimeChosen(TimelineTime when);
  // The pointer hovers over when, at at (in the control's coordinates); sent
  // again only when the hovered second changes.
  void HoverAt(TimelineTime when, QPoint at);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  enum class Drag { None, Choose, Pan };
  // Where the parts of the control lie at its present size.
  struct Layout {
    QRect Band;      // the box holding activity and stretches
    QRect Activity;  // bars grow up from its bottom
    QRect Strip;     // recorded stretches
    int AxisY = 0;   // the axis line; ticks hang below it
    int LabelTop = 0;
  };
  // One pixel column of the view, bucketed once per zoom or data change.
  struct Column {
    float Activity = 0;
    bool Recorded = false;
    bool Damaged = false;
    bool Outside = false;
  };

  Layout LayOut() const;
  double SecondsPerPixel() const;
  double SecondsAt(double x) const;
  void SetView(double from, double seconds);
  // Which outlier mark x stands on, if any: -1 before, +1 after.
  int MarkAt(double x) const;
  // The outlier nearest the recording on the side of the mark under x.
  std::optional<TimelineTime> OutlierAt(double x) const;
  void Invalidate();
  void Bucket();
  void PaintLayer();
  QRect CursorRect(double x) const;
  void ChooseAt(double x, bool always);
  void HoverTo(QPoint at);
  QRect HoverRect() const;
  void EndHover();
  void PlacePopup();

  std::vector<TimelineSpan> stretches_;        // by From, the outliers included
  std::optional<TimelineSpan> recording_;      // the main body of the stretches
  std::vector<TimelineSpan> before_, after_;   // the outliers, in time order
  std::optional<TimelineSpan> marked_;
  std::vector<TimelineActivity> activity_;
  std::vector<TimelineTime> damaged_;          // in order
  std::vector<TimelineTime> outside_;          // in order
  std::vector<TimelineBookmark> bookmarks_;    // by When
  std::optional<TimelineTime> shown_;

  // The view: its first moment in seconds since the epoch, and its length.
  // Fractions of a second, so that zooming about the pointer keeps it still.
  double viewFrom_ = 0;
  double viewSeconds_ = MinimumShownSeconds;

  // Everything but the cursor and the hover line, drawn when the view, the
  // data, the size or the look changes.
  std::vector<Column> columns_;
  QPixmap layer_;
  bool layerStale_ = true;

  Drag drag_ = Drag::None;
  double panStartX_ = 0;
  double panStartFrom_ = 0;
  std::optional<TimelineTime> lastChosen_;

  std::optional<QPoint> hoverAt_;  // while the pointer hovers with no button down
  std::optional<TimelineTime> hovered_;
  class Popup;
  Popup* popup_ = nullptr;  // a window of its own, owned as a child
  QAction* fitAll_ = nullptr;
};

}  // namespace kesto::desktop
