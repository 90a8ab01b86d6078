// The seven-place jump box: digits typed over fixed places, "_" where a
// place is unfilled.
#pragma once

#include <QLineEdit>
#include <QString>

#include <optional>

namespace kesto::desktop {

// The number held by the places: the filled places must form one unbroken run
// that ends at the last place (unfilled places before it are ignored), read as
// a decimal number with leading zeros allowed. Anything else has no number.
std::optional<int> JumpBoxNumber(const QString& places);

// changed() fires for every change of content: each keystroke of the user that
// changes it, and each SetText that sets a different text. Leaving the box or
// pressing Enter after a user edit while a place is unfilled beeps, keeps the
// focus in the box and shows the invalid-input message; so does a click on
// any other control of its window (the menu bar aside), which is then not
// carried out. Enter takes one unbroken run of fewer than seven digits all
// the same, as the number it is, moved to the last places ("12_____" becomes
// "_____12"). Escape brings back the text the box had before the user's edit.
// Escape, and Enter while the places hold a number, give the keyboard focus
// back to the window, whose keys then work again (arrows step frames).
class JumpBox : public QLineEdit {
  Q_OBJECT

 public:
  static constexpr int Places = 7;
  static constexpr QChar Unfilled = QLatin1Char('_');

  // Starts with every place unfilled.
  explicit JumpBox(QWidget* parent = nullptr);

  // The seven places, each a digit or "_".
  QString Text() const { return text(); }
  // Sets the places from the program: a shorter text fills them from the right
  // ("0" gives "______0"), a longer one keeps its first seven characters, and
  // characters other than digits leave their place unfilled. Setting the text
  // the box already holds does nothing.
  void SetText(const QString& text);
  std::optional<int> Number() const { return JumpBoxNumber(Text()); }

 signals:
  void changed();

 protected:
  // The window's keyboard shortcuts reach the box's own keys only when the
  // box lets them: it keeps digits, the cursor keys, Backspace, Delete,
  // Escape and Enter; every other key may serve the window.
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // While the box has the focus: clicks elsewhere in its window.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool RefusesToEnd() const;
  void RefuseLeaving();
  void HandFocusBack();
  void ReportInvalidInput();
  void TypeDigit(QChar digit);
  void ClearPlaces(bool backwards);
  void ApplyUserEdit(const QString& places, int cursor);
  void ApplyProgramText(const QString& places);

  // What Escape brings back: the content when the box last held no user edit.
  QString textBeforeEdit_;
};

}  // namespace kesto::desktop
