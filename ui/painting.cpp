// Fonts and palettes for the windows' controls.
#include "ui/painting.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace kesto::ui {

QFont PixelFont(int pixels, bool bold) {
  QFont font = QApplication::font();
  font.setPixelSize(pixels);
  font.setBold(bold);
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

}  // namespace kesto::ui
