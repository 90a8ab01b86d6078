// The glyph label must draw exactly what QLabel draws for the same text, font,
// colours and alignment.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QString>

#include "desktop/glyph_label.h"

namespace kesto::desktop {
namespace {

// Draws the same text in a plain QLabel and in a GlyphLabel and requires the two pictures to match
// pixel for pixel. A Look holds the settings that Dress applies to both labels, and Grab turns
// each label into an image for the comparison. One test crosses every look with every text on
// fresh labels; the other keeps one pair alive and changes its text and font after a first paint.
struct Look {
  int pixels;
  bool bold;
  QSize size;
  Qt::Alignment alignment;
  bool filled;  // a background of its own, or the window's
};

// Takes the base class, so both labels are set up through the same QLabel calls and a difference
// in the pictures comes from the drawing.
void Dress(QLabel& label, const Look& look) {
  QFont font = QApplication::font();
  font.setPixelSize(look.pixels);
  font.setBold(look.bold);
  label.setFont(font);
  label.resize(look.size);
  label.setAlignment(look.alignment);
  QPalette palette = label.palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  palette.setColor(QPalette::Window, look.filled ? QColor(0, 128, 128) : QColor(0, 0, 128));
  label.setPalette(palette);
  label.setAutoFillBackground(look.filled);
}

// Both images get one format without alpha, since QImage's == also fails when the formats differ.
QImage Grab(QLabel& label) { return label.grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST(GlyphLabelTest, DrawsWhatQLabelDraws) {
  // Seven looks with twelve texts give 84 comparisons. The long row of nines cannot fit into 51
  // pixels, so clipping is compared as well.
  const Look looks[] = {
      {24, true, {161, 29}, Qt::AlignRight | Qt::AlignTop, true},
      {13, true, {97, 25}, Qt::AlignRight | Qt::AlignTop, false},
      {13, true, {65, 25}, Qt::AlignRight | Qt::AlignTop, false},
      {16, false, {51, 20}, Qt::AlignLeft | Qt::AlignTop, false},
      {19, true, {82, 25}, Qt::AlignRight | Qt::AlignTop, true},
      {19, true, {82, 25}, Qt::AlignHCenter | Qt::AlignTop, true},       // QLabel's own paint
      {13, false, {80, 30}, Qt::AlignRight | Qt::AlignVCenter, false},  // and again
  };
  // Figures and separators take the label's own paint; the kerned and
  // joined letters of the last two take QLabel's.
  const QString texts[] = {"0",        "7",       "1234567890", "2024/12/31", "23:59:59",
                           "----/--/--", "--:--:--", "-------",  "",           "99999999999999999999.1",
                           "Frame 41", "WAVE fly"};
  for (const Look& look : looks) {
    for (const QString& text : texts) {
      QLabel plain(text);
      GlyphLabel ours(text);
      Dress(plain, look);
      Dress(ours, look);
      const QImage expected = Grab(plain);
      const QImage drawn = Grab(ours);
      ASSERT_EQ(drawn.size(), expected.size());
      EXPECT_TRUE(drawn == expected) << text.toStdString() << " at " << look.pixels << " pixels, alignment "
                                     << look.alignment;
    }
  }
}

TEST(GlyphLabelTest, FollowsTextAndFontChanges) {
  const Look look{24, true, {161, 29}, Qt::AlignRight | Qt::AlignTop, true};
  QLabel plain("12");
  GlyphLabel ours("12");
  Dress(plain, look);
  Dress(ours, look);
  // This also paints both labels once, so drawing data kept for the old text or size would show up
  // in the last comparison.
  ASSERT_TRUE(Grab(ours) == Grab(plain));
  for (QLabel* label : {static_cast<QLabel*>(&plain), static_cast<QLabel*>(&ours)}) {
    label->setText("345");
    QFont font = label->font();
    font.setPixelSize(17);
    label->setFont(font);
  }
  EXPECT_TRUE(Grab(ours) == Grab(plain));
}

}  // namespace
}  // namespace kesto::desktop
