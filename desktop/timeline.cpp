// The timeline control: its view of the recording's time, the columns it
// buckets the data into, its painting, its mouse handling and the hover
// picture's popup.
#include "desktop/timeline.h"

#include <QAction>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "recording/stamp_body.h"

namespace kesto::desktop {
namespace {

using std::chrono::seconds;

// The house's colours: navy text on a light background, the desktop blue of
// the window's information panels for what was recorded.
const QColor Navy(0, 0, 128);
const QColor Recorded(58, 110, 165);
const QColor Activity(0, 128, 128);
const QColor Damaged(220, 0, 0);
const QColor GapHatch(176, 182, 200);
const QColor AxisLine(128, 128, 160);
const QColor BandEdge(200, 204, 216);
const QColor Outlier(230, 120, 0);
const QColor MarkedShade(255, 214, 90);
const QColor BookmarkMark(170, 0, 170);
const QColor OutsideIndexMark(0, 140, 60);

// Angle delta of one notch of a usual mouse wheel, and how much one notch
// narrows the view.
constexpr double WheelNotch = 120;
constexpr double ZoomPerNotch = 1.25;

constexpr int BandTop = 3;
constexpr int LeastActivityHeight = 16;
constexpr int StripHeight = 12;
constexpr int BottomMargin = 2;
constexpr int MajorTick = 5;
constexpr int MinorTick = 2;
// The least pixels between minor ticks, so that they are told apart.
constexpr double MinorTickRoom = 5;
// The width of an outlier mark at the strip's edge.
constexpr int OutlierMarkWidth = 7;
// Half the width the cursor is drawn in, its head included.
constexpr int CursorHalfWidth = 4;
// A bookmark's mark: a wedge this wide, pointing down into the band; the
// pointer finds it this far either side.
constexpr int BookmarkHalfWidth = 4;
// The largest hover picture; a larger one is scaled down to fit.
constexpr QSize PictureBox(160, 120);
constexpr int PopupPadding = 4;
constexpr int PopupDistance = 4;

double SecondsOf(TimelineTime at) { return static_cast<double>(at.time_since_epoch().count()); }

}  // namespace

// The hover picture: a tooltip-like window above the pointer, the picture
// over its line of text.
class Timeline::Popup : public QWidget {
 public:
  explicit Popup(QWidget* owner) : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TimelineHoverPicture"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_WindowPropagation);  // the owner's font and palette
  }

  void SetContent(const QImage& picture, const QString& text) {
    picture_ = picture.width() > PictureBox.width() || picture.height() > PictureBox.height()
                   ? picture.scaled(PictureBox, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                   : picture;
    text_ = text;
    const QFontMetrics metrics = fontMetrics();
    const int textWidth = text_.isEmpty() ? 0 : metrics.horizontalAdvance(text_);
    const int textHeight = text_.isEmpty() ? 0 : metrics.height();
    const int gap = picture_.isNull() || text_.isEmpty() ? 0 : PopupPadding;
    resize(std::max(picture_.width(), textWidth) + 2 * PopupPadding,
           picture_.height() + gap + textHeight + 2 * PopupPadding);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Navy);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const int inner = width() - 2 * PopupPadding;
    int y = PopupPadding;
    if (!picture_.isNull()) {
      painter.drawImage(PopupPadding + (inner - picture_.width()) / 2, y, picture_);
      y += picture_.height() + PopupPadding;
    }
    if (!text_.isEmpty()) {
      painter.drawText(QRect(PopupPadding, y, inner, fontMetrics().height()), Qt::AlignCenter, text_);
    }
  }

 private:
  QImage picture_;
  QString text_;
};

Timeline::Timeline(QWidget* parent) : QWidget(parent), popup_(new Popup(this)), fitAll_(new QAction(this)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The context menu offers the control's own actions.
  fitAll_->setObjectName(QStringLiteral("TimelineFitAll"));
  connect(fitAll_, &QAction::triggered, this, &Timeline::FitAll);
  addAction(fitAll_);
  setContextMenuPolicy(Qt::ActionsContextMenu);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// From the top: the band's edge, the activity, the strip of stretches, the
// axis with its ticks, the labels.
Timeline::Layout Timeline::LayOut() const {
  Layout parts;
  parts.LabelTop = height() - BottomMargin - fontMetrics().height();
  parts.AxisY = parts.LabelTop - MajorTick - 2;
  parts.Band = QRect(QPoint(0, BandTop), QPoint(width() - 1, parts.AxisY));
  parts.Strip = QRect(0, parts.AxisY - 1 - StripHeight, width(), StripHeight);
  parts.Activity = QRect(QPoint(0, BandTop + 3), QPoint(width() - 1, parts.Strip.top() - 3));
  return parts;
}

QSize Timeline::minimumSizeHint() const {
  return {100, BandTop + 3 + LeastActivityHeight + 2 + StripHeight + 1 + MajorTick + 2 + fontMetrics().height() +
                   BottomMargin};
}

// Wide enough for a handful of labels; the window gives it its own width.
QSize Timeline::sizeHint() const {
  const int labels = static_cast<int>(8 * LabelRoom(fontMetrics(), std::chrono::minutes(1)));
  return {labels, std::max(72, minimumSizeHint().height())};
}

void Timeline::SetStretches(std::vector<TimelineStretch> stretches, std::int64_t breakSeconds) {
  std::vector<recording::StampRun> runs;
  for (const TimelineStretch& stretch : stretches) runs.push_back({stretch.From, stretch.To, stretch.Frames});
  const std::optional<recording::StampBody> body = recording::FindStampBody(runs, breakSeconds);
  std::vector<TimelineSpan> spans;
  for (const TimelineStretch& stretch : stretches) spans.push_back({stretch.From, stretch.To});
  std::sort(spans.begin(), spans.end(), [](const TimelineSpan& a, const TimelineSpan& b) { return a.From < b.From; });
  // Stretches that overlap (a clock stepped back) are drawn as one, so that
  // both their starts and their ends stand in order.
  stretches_.clear();
  for (const TimelineSpan& span : spans) {
    if (!stretches_.empty() && span.From <= stretches_.back().To) {
      stretches_.back().To = std::max(stretches_.back().To, span.To);
    } else {
      stretches_.push_back(span);
    }
  }
  recording_.reset();
  before_.clear();
  after_.clear();
  if (body) {
    recording_ = TimelineSpan{body->From, body->To};
    for (const std::size_t i : body->Before) before_.push_back({stretches[i].From, stretches[i].To});
    for (const std::size_t i : body->After) after_.push_back({stretches[i].From, stretches[i].To});
  }
  lastChosen_.reset();
  if (recording_) FitAll();
  Invalidate();
}

void Timeline::FitAll() {
  if (recording_) SetView(SecondsOf(recording_->From), SecondsOf(recording_->To) - SecondsOf(recording_->From));
}

void Timeline::CentreOnShown() {
  if (shown_) SetView(SecondsOf(*shown_) - viewSeconds_ / 2, viewSeconds_);
}

void Timeline::SetMarked(std::optional<TimelineSpan> marked) {
  if (marked && marked->To < marked->From) std::swap(marked->From, marked->To);
  if (marked == marked_) return;
  marked_ = marked;
  Invalidate();
}

void Timeline::SetActivity(std::vector<TimelineActivity> activity) {
  activity_ = std::move(activity);
  Invalidate();
}

void Timeline::SetDamaged(std::vector<TimelineTime> damaged) {
  std::sort(damaged.begin(), damaged.end());
  damaged_ = std::move(damaged);
  Invalidate();
}

void Timeline::SetOutsideIndex(std::vector<TimelineTime> outside) {
  std::sort(outside.begin(), outside.end());
  outside_ = std::move(outside);
  Invalidate();
}

void Timeline::SetBookmarks(std::vector<TimelineBookmark> bookmarks) {
  std::stable_sort(bookmarks.begin(), bookmarks.end(),
                   [](const TimelineBookmark& a, const TimelineBookmark& b) { return a.When < b.When; });
  bookmarks_ = std::move(bookmarks);
  Invalidate();
}

std::optional<QString> Timeline::BookmarkNoteAt(double x) const {
  if (!recording_) return std::nullopt;
  const TimelineBookmark* nearest = nullptr;
  double distance = BookmarkHalfWidth + 0.5;
  for (const TimelineBookmark& bookmark : bookmarks_) {
    const double off = std::abs(XOf(bookmark.When) - x);
    if (off < distance) {
      distance = off;
      nearest = &bookmark;
    }
  }
  if (nearest == nullptr) return std::nullopt;
  return nearest->Note;
}

QRect Timeline::CursorRect(double x) const {
  return {static_cast<int>(std::lround(x)) - CursorHalfWidth, 0, 2 * CursorHalfWidth + 1, height()};
}

void Timeline::SetShownTime(std::optional<TimelineTime> when) {
  if (when == shown_) return;
  const auto column = [this](std::optional<TimelineTime> at) -> std::optional<long> {
    if (!at || !recording_) return std::nullopt;
    return std::lround(XOf(*at));
  };
  const std::optional<long> before = column(shown_);
  const std::optional<long> after = column(when);
  shown_ = when;
  if (before == after) return;
  if (before) update(CursorRect(static_cast<double>(*before)));
  if (after) update(CursorRect(static_cast<double>(*after)));
}

TimelineSpan Timeline::Shown() const {
  return {TimelineTime(seconds(std::llround(viewFrom_))), TimelineTime(seconds(std::llround(viewFrom_ + viewSeconds_)))};
}

void Timeline::ShowSpan(TimelineSpan span) {
  SetView(SecondsOf(span.From), SecondsOf(span.To) - SecondsOf(span.From));
}

void Timeline::SetView(double from, double length) {
  if (!recording_) return;
  const double first = SecondsOf(recording_->From);
  const double last = SecondsOf(recording_->To);
  const double all = last - first;
  length = std::clamp(length, MinimumShownSeconds, std::max(all, MinimumShownSeconds));
  // A recording shorter than the least span is shown in its middle.
  from = all <= length ? first - (length - all) / 2 : std::clamp(from, first, last - length);
  // A view on a gap alone moves the least way that brings a stretch's end
  // to its edge: the stretches bound the gap on both sides within the body.
  const auto next = std::partition_point(stretches_.begin(), stretches_.end(),
                                         [&](const TimelineSpan& s) { return SecondsOf(s.To) < from; });
  if (next != stretches_.end() && next != stretches_.begin() && SecondsOf(next->From) > from + length) {
    const double back = from - SecondsOf(std::prev(next)->To);
    const double on = SecondsOf(next->From) - (from + length);
    from = back <= on ? from - back : from + on;
  }
  if (from == viewFrom_ && length == viewSeconds_) return;
  viewFrom_ = from;
  viewSeconds_ = length;
  Invalidate();
}

std::optional<TimelineTime> Timeline::OutlierAt(double x) const {
  const int mark = MarkAt(x);
  if (mark == 0) return std::nullopt;
  return mark < 0 ? before_.back().To : after_.front().From;
}

int Timeline::MarkAt(double x) const {
  if (!recording_) return 0;
  if (!before_.empty() && viewFrom_ <= SecondsOf(recording_->From) && x < OutlierMarkWidth) return -1;
  if (!after_.empty() && viewFrom_ + viewSeconds_ >= SecondsOf(recording_->To) && x >= width() - OutlierMarkWidth) {
    return +1;
  }
  return 0;
}

double Timeline::SecondsPerPixel() const { return viewSeconds_ / std::max(1, width() - 1); }

double Timeline::SecondsAt(double x) const {
  return viewFrom_ + std::clamp(x, 0.0, static_cast<double>(std::max(0, width() - 1))) * SecondsPerPixel();
}

std::optional<TimelineTime> Timeline::TimeAt(double x) const {
  if (!recording_) return std::nullopt;
  return TimelineTime(seconds(std::llround(SecondsAt(x))));
}

double Timeline::XOf(TimelineTime when) const {
  return (SecondsOf(when) - viewFrom_) / SecondsPerPixel();
}

seconds Timeline::TickStep() const {
  const QFontMetrics metrics = fontMetrics();
  return TickStepFor(SecondsPerPixel(), [&metrics](seconds step) { return LabelRoom(metrics, step); });
}

std::vector<TimelineTick> Timeline::Ticks() const {
  std::vector<TimelineTick> ticks;
  if (!recording_ || width() < 2) return ticks;
  const QFontMetrics metrics = fontMetrics();
  const seconds step = TickStep();
  std::vector<LabelPlace> places;
  for (std::int64_t at = FirstTickAt(viewFrom_, step); static_cast<double>(at) <= viewFrom_ + viewSeconds_;
       at += step.count()) {
    const TimelineTime when{seconds(at)};
    ticks.push_back({when, TickLabel(when, step), {}});
    places.push_back({static_cast<int>(std::lround(XOf(when))), metrics.horizontalAdvance(ticks.back().Label)});
  }
  const std::vector<std::optional<int>> lefts = PlaceLabels(places, width());
  const int top = LayOut().LabelTop;
  std::vector<TimelineTick> placed;
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    if (!lefts[i]) continue;
    ticks[i].LabelRect = QRect(*lefts[i], top, places[i].Width, metrics.height());
    placed.push_back(std::move(ticks[i]));
  }
  return placed;
}

void Timeline::Invalidate() {
  layerStale_ = true;
  update();
}

// Every datum lands in the columns it covers, once per view or data change,
// so that a paint walks the control's width and not the recording.
void Timeline::Bucket() {
  columns_.assign(static_cast<std::size_t>(std::max(0, width())), Column{});
  if (columns_.empty() || !recording_) return;
  const long lastColumn = static_cast<long>(columns_.size()) - 1;
  const double viewTo = viewFrom_ + viewSeconds_;
  // The columns from..to cover, or none when they lie outside the view.
  const auto columnsOf = [&](TimelineTime from, TimelineTime to) -> std::pair<long, long> {
    const long left = std::max(0L, std::lround(XOf(from)));
    const long right = std::min(lastColumn, std::lround(XOf(to)));
    return {left, right};
  };
  auto stretch = std::partition_point(stretches_.begin(), stretches_.end(),
                                      [&](const TimelineSpan& s) { return SecondsOf(s.To) < viewFrom_; });
  for (; stretch != stretches_.end() && SecondsOf(stretch->From) <= viewTo; ++stretch) {
    const auto [left, right] = columnsOf(stretch->From, stretch->To);
    for (long x = left; x <= right; ++x) columns_[static_cast<std::size_t>(x)].Recorded = true;
  }
  for (const TimelineActivity& found : activity_) {
    if (found.Strength <= 0 || SecondsOf(found.To) < viewFrom_ || SecondsOf(found.From) > viewTo) continue;
    const auto strength = static_cast<float>(std::min(1.0, found.Strength));
    const auto [left, right] = columnsOf(found.From, found.To);
    for (long x = left; x <= right; ++x) {
      float& column = columns_[static_cast<std::size_t>(x)].Activity;
      column = std::max(column, strength);
    }
  }
  const auto firstDamaged = std::lower_bound(damaged_.begin(), damaged_.end(), viewFrom_,
                                             [&](TimelineTime at, double from) { return SecondsOf(at) < from; });
  for (auto damaged = firstDamaged; damaged != damaged_.end() && SecondsOf(*damaged) <= viewTo; ++damaged) {
    const auto [left, right] = columnsOf(*damaged, *damaged);
    for (long x = left; x <= right; ++x) columns_[static_cast<std::size_t>(x)].Damaged = true;
  }
  const auto firstOutside = std::lower_bound(outside_.begin(), outside_.end(), viewFrom_,
                                             [&](TimelineTime at, double from) { return SecondsOf(at) < from; });
  for (auto outside = firstOutside; outside != outside_.end() && SecondsOf(*outside) <= viewTo; ++outside) {
    const auto [left, right] = columnsOf(*outside, *outside);
    for (long x = left; x <= right; ++x) columns_[static_cast<std::size_t>(x)].Outside = true;
  }
}

void Timeline::PaintLayer() {
  Bucket();
  const qreal ratio = devicePixelRatioF();
  layer_ = QPixmap((QSizeF(size()) * ratio).toSize());
  layer_.setDevicePixelRatio(ratio);
  layer_.fill(palette().color(QPalette::Window));
  layerStale_ = false;

  QPainter painter(&layer_);
  const Layout parts = LayOut();
  painter.fillRect(parts.Band, Qt::white);
  painter.fillRect(QRect(0, parts.Band.top(), width(), 1), BandEdge);
  painter.fillRect(parts.Strip, QBrush(GapHatch, Qt::BDiagPattern));
  if (marked_ && recording_ && SecondsOf(marked_->To) >= viewFrom_ &&
      SecondsOf(marked_->From) <= viewFrom_ + viewSeconds_) {
    const long left = std::max(0L, std::lround(XOf(marked_->From)));
    const long right = std::min(static_cast<long>(width()) - 1, std::lround(XOf(marked_->To)));
    painter.fillRect(QRect(QPoint(static_cast<int>(left), parts.Activity.top()),
                           QPoint(static_cast<int>(right), parts.Activity.bottom())),
                     MarkedShade);
  }

  // Runs of recorded columns as one rectangle each; activity as a bar a
  // column, as high and as deep in colour as it is strong.
  const int count = static_cast<int>(columns_.size());
  for (int x = 0; x < count;) {
    if (!columns_[static_cast<std::size_t>(x)].Recorded) {
      ++x;
      continue;
    }
    int end = x;
    while (end < count && columns_[static_cast<std::size_t>(end)].Recorded) ++end;
    painter.fillRect(QRect(x, parts.Strip.top(), end - x, parts.Strip.height()), Recorded);
    x = end;
  }
  const int activityHeight = parts.Activity.height();
  for (int x = 0; x < count; ++x) {
    const Column& column = columns_[static_cast<std::size_t>(x)];
    if (column.Activity > 0) {
      const int bar = std::max(2, static_cast<int>(std::lround(column.Activity * activityHeight)));
      QColor colour = Activity;
      colour.setAlphaF(0.35f + 0.65f * column.Activity);
      painter.fillRect(QRect(x, parts.Activity.bottom() - bar + 1, 1, bar), colour);
    }
    if (column.Damaged) {
      painter.fillRect(QRect(x, parts.Strip.top() - 2, 2, parts.Strip.height() + 2), Damaged);
    }
    // A tick under the band, apart from the damaged frames' bars through it.
    if (column.Outside) painter.fillRect(QRect(x, parts.Strip.bottom() + 1, 2, 3), OutsideIndexMark);
  }

  // Bookmarks: a wedge hanging from the band's top edge.
  painter.setPen(Qt::NoPen);
  painter.setBrush(BookmarkMark);
  for (const TimelineBookmark& bookmark : bookmarks_) {
    const double x = XOf(bookmark.When);
    if (x < -BookmarkHalfWidth || x > width() + BookmarkHalfWidth) continue;
    const int at = static_cast<int>(std::lround(x));
    const QPoint points[] = {{at - BookmarkHalfWidth, parts.Band.top()},
                             {at + BookmarkHalfWidth, parts.Band.top()},
                             {at, parts.Band.top() + 2 * BookmarkHalfWidth}};
    painter.drawPolygon(points, 3);
  }

  // Outliers beyond an end of the view that is the recording's: a wedge
  // pointing out of the control.
  const auto wedge = [&](int tip, int base) {
    const QPoint points[] = {
        {tip, parts.Strip.center().y()}, {base, parts.Strip.top() - 2}, {base, parts.Strip.bottom() + 1}};
    painter.setPen(Qt::NoPen);
    painter.setBrush(Outlier);
    painter.drawPolygon(points, 3);
  };
  if (MarkAt(0) < 0) wedge(0, OutlierMarkWidth - 1);
  if (MarkAt(width() - 1) > 0) wedge(width() - 1, width() - OutlierMarkWidth);

  // The axis, its minor ticks at the next finer step that divides the major
  // one, when they stand far enough apart to be told from each other.
  painter.fillRect(QRect(0, parts.AxisY, width(), 1), AxisLine);
  if (!recording_ || count < 2) return;
  const seconds step = TickStep();
  const auto tickAt = [&](std::int64_t at, int length) {
    const auto x = static_cast<int>(std::lround(XOf(TimelineTime(seconds(at)))));
    painter.fillRect(QRect(x, parts.AxisY + 1, 1, length), AxisLine);
  };
  const double viewTo = viewFrom_ + viewSeconds_;
  if (const std::optional<seconds> minor = MinorStepFor(step, SecondsPerPixel(), MinorTickRoom)) {
    for (std::int64_t at = FirstTickAt(viewFrom_, *minor); static_cast<double>(at) <= viewTo; at += minor->count()) {
      tickAt(at, MinorTick);
    }
  }
  for (std::int64_t at = FirstTickAt(viewFrom_, step); static_cast<double>(at) <= viewTo; at += step.count()) {
    tickAt(at, MajorTick);
  }
  // The labels are measured in the control's font: a painter on the layer
  // would start with the application's.
  painter.setFont(font());
  painter.setPen(Navy);
  for (const TimelineTick& tick : Ticks()) {
    painter.drawText(tick.LabelRect, Qt::AlignCenter, tick.Label);
  }
}

QRect Timeline::HoverRect() const {
  if (!hoverAt_) return {};
  return {hoverAt_->x(), 0, 1, height()};
}

void Timeline::paintEvent(QPaintEvent*) {
  if (layerStale_ || layer_.size() != (QSizeF(size()) * devicePixelRatioF()).toSize()) PaintLayer();
  QPainter painter(this);
  painter.drawPixmap(0, 0, layer_);
  if (!recording_) return;
  const Layout parts = LayOut();
  if (hoverAt_) {
    QColor line = Navy;
    line.setAlpha(90);
    painter.fillRect(QRect(hoverAt_->x(), parts.Band.top(), 1, parts.Band.height()), line);
  }
  if (shown_) {
    // A navy line through the band, headed by a small triangle.
    const auto x = static_cast<int>(std::lround(XOf(*shown_)));
    painter.fillRect(QRect(x, parts.Band.top(), 1, parts.Band.height()), Navy);
    const QPoint head[] = {{x - CursorHalfWidth, parts.Band.top()},
                           {x + CursorHalfWidth + 1, parts.Band.top()},
                           {x, parts.Band.top() + CursorHalfWidth + 1}};
    painter.setPen(Qt::NoPen);
    painter.setBrush(Navy);
    painter.drawPolygon(head, 3);
  }
}

void Timeline::resizeEvent(QResizeEvent* event) {
  layerStale_ = true;
  QWidget::resizeEvent(event);
}

void Timeline::changeEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::FontChange:
      updateGeometry();
      [[fallthrough]];
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
      Invalidate();
      break;
    default:
      break;
  }
  QWidget::changeEvent(event);
}

void Timeline::ChooseAt(double x, bool always) {
  const auto when = TimeAt(x);
  if (!when || (!always && when == lastChosen_)) return;
  lastChosen_ = when;
  emit TimeChosen(*when);
}

void Timeline::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || drag_ != Drag::None) {
    QWidget::mousePressEvent(event);
    return;
  }
  EndHover();
  if (event->modifiers().testFlag(Qt::ShiftModifier)) {
    drag_ = Drag::Pan;
    panStartX_ = event->position().x();
    panStartFrom_ = viewFrom_;
    setCursor(Qt::ClosedHandCursor);
  } else if (const std::optional<TimelineTime> outlier = OutlierAt(event->position().x())) {
    lastChosen_ = outlier;
    emit TimeChosen(*outlier);
  } else {
    drag_ = Drag::Choose;
    ChooseAt(event->position().x(), true);
  }
  event->accept();
}

void Timeline::mouseMoveEvent(QMouseEvent* event) {
  switch (drag_) {
    case Drag::Choose:
      ChooseAt(event->position().x(), false);
      break;
    case Drag::Pan:
      SetView(panStartFrom_ - (event->position().x() - panStartX_) * SecondsPerPixel(), viewSeconds_);
      break;
    case Drag::None:
      if (event->buttons() == Qt::NoButton) HoverTo(event->position().toPoint());
      break;
  }
}

void Timeline::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || drag_ == Drag::None) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  if (drag_ == Drag::Pan) unsetCursor();
  drag_ = Drag::None;
  event->accept();
}

void Timeline::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta == 0 || !recording_ || drag_ == Drag::Pan) {
    event->ignore();
    return;
  }
  // The time under the pointer stays under it: the new view starts as many
  // of its own pixels before that time as the pointer stands from the left.
  const double x = std::clamp(event->position().x(), 0.0, static_cast<double>(std::max(0, width() - 1)));
  const double at = SecondsAt(x);
  const double length = viewSeconds_ * std::pow(ZoomPerNotch, -delta / WheelNotch);
  SetView(at - x * length / std::max(1, width() - 1), length);
  event->accept();
}

void Timeline::HoverTo(QPoint at) {
  at.setX(std::clamp(at.x(), 0, std::max(0, width() - 1)));
  if (hoverAt_ && hoverAt_->x() != at.x()) update(HoverRect());
  const bool moved = !hoverAt_ || hoverAt_->x() != at.x();
  hoverAt_ = at;
  if (moved) update(HoverRect());
  if (popup_->isVisible()) PlacePopup();
  // Over an outlier mark, the outlier a click there would go to.
  const std::optional<TimelineTime> outlier = OutlierAt(at.x());
  const auto when = outlier ? outlier : TimeAt(at.x());
  if (!when || when == hovered_) return;
  hovered_ = when;
  emit HoverAt(*when, at);
}

void Timeline::EndHover() {
  if (hoverAt_) update(HoverRect());
  hoverAt_.reset();
  hovered_.reset();
  popup_->hide();
}

void Timeline::leaveEvent(QEvent* event) {
  EndHover();
  QWidget::leaveEvent(event);
}

void Timeline::hideEvent(QHideEvent* event) {
  EndHover();
  QWidget::hideEvent(event);
}

void Timeline::ShowHoverPicture(const QImage& picture, const QString& text) {
  if (!hoverAt_ || drag_ != Drag::None) return;
  const auto note = BookmarkNoteAt(hoverAt_->x());
  popup_->SetContent(picture, note ? text + "\n" + *note : text);
  PlacePopup();
  popup_->show();
}

// Above the control, centred on the pointer, within the screen; below the
// control where the screen has no room above it.
void Timeline::PlacePopup() {
  if (!hoverAt_) return;
  const QPoint top = mapToGlobal(QPoint(hoverAt_->x(), 0));
  QPoint place(top.x() - popup_->width() / 2, top.y() - popup_->height() - PopupDistance);
  if (const QScreen* shown = screen()) {
    const QRect room = shown->availableGeometry();
    if (place.y() < room.top()) place.setY(mapToGlobal(QPoint(0, height())).y() + PopupDistance);
    place.setX(std::clamp(place.x(), room.left(), std::max(room.left(), room.right() + 1 - popup_->width())));
  }
  popup_->move(place);
}

}  // namespace kesto::desktop
