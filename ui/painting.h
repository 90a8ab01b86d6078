// The look the windows share: their colours, fonts sized in pixels, and
// controls painted and labels made in one call.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QString>
#include <optional>

class QWidget;

namespace kesto::ui {

inline constexpr QColor Navy(0, 0, 128);
inline constexpr QColor Teal(0, 128, 128);
inline constexpr QColor Blue(0, 0, 255);
inline constexpr QColor Red(255, 0, 0);
inline constexpr QColor White(255, 255, 255);
// The classic desktop background behind the main window's information panels.
inline constexpr QColor Desktop(58, 110, 165);

// The application's font at a size in pixels, which the windows' fixed
// layouts are measured in.
QFont PixelFont(int pixels, bool bold = false);

// Writes widget's texts in text and, when given, fills its background.
void Paint(QWidget* widget, QColor text, std::optional<QColor> background = std::nullopt);

// A label of the Label kind (QLabel or one built like it) at place on parent.
template <typename Label = QLabel>
QLabel* MakeLabel(QWidget* parent, const QString& text, QRect place, int pixels, bool bold, QColor colour,
                  std::optional<QColor> background = std::nullopt,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop) {
  auto* label = new Label(text, parent);
  label->setGeometry(place);
  label->setFont(PixelFont(pixels, bold));
  label->setAlignment(alignment);
  Paint(label, colour, background);
  return label;
}

// Makes a label's text fit its box on one line where its font is a little
// too wide for it: the letters close up by up to a pixel each first, then
// the font shrinks a pixel at a time. A text that fits is left as it is.
void FitText(QLabel* label);
// The same for a line edit of fixed places: each of chars repeated places
// times fits the room the line edit leaves its text (inside its frame and
// its own margins, with the cursor after it), so that it never scrolls and
// cuts the first place.
void FitText(QLineEdit* box, int places, const QString& chars);
// The width a line edit leaves its text, as it lays the text out.
int LineEditRoom(const QLineEdit* box);

}  // namespace kesto::ui
