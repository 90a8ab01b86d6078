// Fonts and palettes for the windows' controls.
#include "ui/painting.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>

namespace kesto::ui {

QFont PixelFont(int pixels, bool bold) {
  QFont font = QApplication::font();
  font.setPixelSize(pixels);
  font.setBold(bold);
  // Drawn from the font's outlines: the bitmaps some fonts carry for a few
  // sizes can be wrong (Wine's Tahoma draws only the right halves of its
  // 15- and 16-pixel digits), and an outline always draws whole.
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

// Starts from the widget's present palette, so the roles not set here keep their colours.
void Paint(QWidget* widget, QColor text, std::optional<QColor> background) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::Text, text);
  if (background) {
    palette.setColor(QPalette::Window, *background);
    palette.setColor(QPalette::Base, *background);
    // Qt leaves a child widget's background unpainted by default, so the Window colour would not
    // show without this.
    widget->setAutoFillBackground(true);
  }
  widget->setPalette(palette);
}

void FitText(QLabel* label) {
  QFont font = label->font();
  const int room = label->contentsRect().width() - 2 * label->margin();
  const auto fits = [&] { return QFontMetrics(font).horizontalAdvance(label->text()) <= room; };
  for (double spacing = 0; spacing >= -1 && !fits(); spacing -= 0.25) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  }
  while (!fits() && font.pixelSize() > 8) font.setPixelSize(font.pixelSize() - 1);
  label->setFont(font);
}

int LineEditRoom(const QLineEdit* box) {
  QStyleOptionFrame option;
  option.initFrom(box);
  option.rect = box->rect();
  option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
  const QMargins margins = box->textMargins();
  // A line edit keeps 2 pixels of its own on either side.
  return contents.width() - margins.left() - margins.right() - 2 * 2;
}

void FitText(QLineEdit* box, int places, const QString& chars) {
  QFont font = box->font();
  const int room = LineEditRoom(box);
  const auto fits = [&] {
    const QFontMetrics metrics(font);
    // And the cursor after the text: a line edit scrolls its text to keep
    // the cursor in sight.
    for (const QChar c : chars) {
      if (metrics.horizontalAdvance(QString(places, c)) + 1 > room) return false;
    }
    return true;
  };
  for (double spacing = 0; spacing >= -1 && !fits(); spacing -= 0.25) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  }
  while (!fits() && font.pixelSize() > 8) font.setPixelSize(font.pixelSize() - 1);
  box->setFont(font);
}

}  // namespace kesto::ui
