// A label whose text changes with every frame (the frame number, the date
// and time of the frame). QLabel lays its text out and shapes it anew on
// every paint; this one looks each character's glyph up once and then only
// places the glyphs, drawn as QLabel draws them.
#pragma once

#include <QGlyphRun>
#include <QHash>
#include <QLabel>
#include <QRawFont>

namespace kesto::desktop {

class GlyphLabel : public QLabel {
  Q_OBJECT

 public:
  explicit GlyphLabel(const QString& text, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct Glyph {
    quint32 index = 0;
    qreal advance = 0;
  };
  // The glyphs of text placed on one line from x = 0, or false when the text
  // needs what only a full layout does: rich text, characters other than
  // figures and their separators, or one the font has no glyph for.
  bool Place(const QString& text, QGlyphRun& run, qreal& width);

  QRawFont font_;
  QHash<char16_t, Glyph> glyphs_;
};

}  // namespace kesto::desktop
