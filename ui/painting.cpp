// Fonts and palettes for the windows' controls.
#include "ui/painting.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>
#include <QWidget>

namespace kesto::ui {

QFont PixelFont(int pixels, bool bold) {
  QFont font = QApplication::font();
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

void Paint(QWidget* widget, QColor text, std::optional<QColor> background) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::Text, text);
  if (background) {
    palette.setColor(QPalette::Window, *background);
    palette.setColor(QPalette::Base, *background);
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

}  // namespace kesto::ui
