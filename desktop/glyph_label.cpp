#include "desktop/glyph_label.h"

#include <QEvent>
#include <QMovie>
#include <QPainter>
#include <QStyleOption>
#include <QTextDocument>

namespace kesto::desktop {
namespace {

// What frame numbers, dates and times are made of. Fonts set these on fixed
// advances, without kerning or ligatures, so glyphs placed one after the
// other land where a full layout puts them; other text may kern ("AV") or
// join ("fl"), and gets QLabel's own paint.
bool IsPlainFigure(QChar c) {
  return (c >= u'0' && c <= u'9') || c == u'/' || c == u':' || c == u'-' || c == u'.';
}

}  // namespace

GlyphLabel::GlyphLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void GlyphLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    font_ = QRawFont();
    glyphs_.clear();
  }
  QLabel::changeEvent(event);
}

bool GlyphLabel::Place(const QString& text, QGlyphRun& run, qreal& width) {
  if (textFormat() == Qt::RichText || (textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) return false;
  if (!font_.isValid()) font_ = QRawFont::fromFont(font());
  if (!font_.isValid()) return false;

  QList<quint32> indexes;
  QList<QPointF> positions;
  indexes.reserve(text.size());
  positions.reserve(text.size());
  qreal x = 0;
  for (const QChar c : text) {
    if (!IsPlainFigure(c)) return false;
    auto found = glyphs_.constFind(c.unicode());
    if (found == glyphs_.constEnd()) {
      const QList<quint32> index = font_.glyphIndexesForString(QString(c));
      // No glyph in this font: the full layout falls back to another one.
      if (index.size() != 1 || index.front() == 0) return false;
      const QList<QPointF> advance = font_.advancesForGlyphIndexes(index);
      found = glyphs_.insert(c.unicode(), {index.front(), advance.front().x()});
    }
    indexes.push_back(found->index);
    positions.push_back(QPointF(x, font_.ascent()));
    x += found->advance;
  }
  run.setRawFont(font_);
  run.setGlyphIndexes(indexes);
  run.setPositions(positions);
  width = x;
  return true;
}

void GlyphLabel::paintEvent(QPaintEvent* event) {
  // What this paint covers: text alone on one line at the top, left or right,
  // with no margin, indent or frame, in an enabled label's colour; anything
  // else is QLabel's.
  const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
  const bool simple = (alignment() & Qt::AlignVertical_Mask) == Qt::AlignTop &&
                      (horizontal == Qt::AlignLeft || horizontal == Qt::AlignRight) &&
                      layoutDirection() == Qt::LeftToRight && !wordWrap() && margin() == 0 && indent() <= 0 &&
                      frameWidth() == 0 && isEnabled() && pixmap().isNull() &&
                      picture().isNull() && movie() == nullptr;
  QGlyphRun run;
  qreal width = 0;
  if (!simple || !Place(text(), run, width)) {
    QLabel::paintEvent(event);
    return;
  }
  const QRect area = contentsRect();
  qreal x = area.left();
  if (horizontal == Qt::AlignRight) x = area.left() + area.width() - width;

  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  painter.setPen(QPen(option.palette.brush(foregroundRole()), 0));
  painter.drawGlyphRun(QPointF(x, area.top()), run);
}

}  // namespace kesto::desktop
