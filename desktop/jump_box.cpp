#include "desktop/jump_box.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRegularExpression>

#include <array>

#include "desktop/application.h"

namespace kesto::desktop {
namespace {

const QString InvalidInputText =
    QStringLiteral("Invalid input value.  Use escape key to abandon changes");

QString UnfilledPlaces() { return QString(JumpBox::Places, JumpBox::Unfilled); }

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Keys that move the cursor, select or copy: the line edit's own handling is
// kept for them. Every other editing key is refused, so the places keep their
// fixed layout.
bool IsNavigationKey(QKeyEvent* event) {
  static constexpr std::array Keys = {
      QKeySequence::Copy,
      QKeySequence::SelectAll,
      QKeySequence::MoveToNextChar,
      QKeySequence::MoveToPreviousChar,
      QKeySequence::MoveToNextWord,
      QKeySequence::MoveToPreviousWord,
      QKeySequence::MoveToStartOfLine,
      QKeySequence::MoveToEndOfLine,
      QKeySequence::MoveToStartOfBlock,
      QKeySequence::MoveToEndOfBlock,
      QKeySequence::MoveToStartOfDocument,
      QKeySequence::MoveToEndOfDocument,
      QKeySequence::SelectNextChar,
      QKeySequence::SelectPreviousChar,
      QKeySequence::SelectNextWord,
      QKeySequence::SelectPreviousWord,
      QKeySequence::SelectStartOfLine,
      QKeySequence::SelectEndOfLine,
      QKeySequence::SelectStartOfBlock,
      QKeySequence::SelectEndOfBlock,
      QKeySequence::SelectStartOfDocument,
      QKeySequence::SelectEndOfDocument,
  };
  for (const auto key : Keys) {
    if (event->matches(key)) return true;
  }
  return false;
}

bool IsEditingKey(QKeyEvent* event) {
  static constexpr std::array Keys = {
      QKeySequence::Paste,           QKeySequence::Cut,
      QKeySequence::Undo,            QKeySequence::Redo,
      QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
      QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine,
      QKeySequence::Backspace,       QKeySequence::Delete,
  };
  for (const auto key : Keys) {
    if (event->matches(key)) return true;
  }
  const QString text = event->text();
  return !text.isEmpty() && text.front().isPrint();
}

// The keys the box handles itself, whatever shortcut the window has on them.
bool IsOwnKey(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return true;
    default:
      break;
  }
  const QString text = event->text();
  const bool plainDigit = text.size() == 1 && IsDigit(text.front()) &&
                          !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  return plainDigit || IsNavigationKey(event);
}

// The places with their one unbroken run of digits moved to the end, as a
// number of fewer than seven digits typed from the left is meant; nothing
// when the digits are not one run, or there are none.
std::optional<QString> RunMovedRight(const QString& places) {
  const qsizetype first = places.indexOf(QRegularExpression(QStringLiteral("[0-9]")));
  if (first < 0) return std::nullopt;
  qsizetype end = first;
  while (end < places.size() && IsDigit(places[end])) ++end;
  for (qsizetype i = end; i < places.size(); ++i) {
    if (places[i] != JumpBox::Unfilled) return std::nullopt;
  }
  const QString run = places.mid(first, end - first);
  return QString(JumpBox::Places - run.size(), JumpBox::Unfilled) + run;
}

}  // namespace

std::optional<int> JumpBoxNumber(const QString& places) {
  qsizetype first = 0;
  while (first < places.size() && places[first] == JumpBox::Unfilled) ++first;
  if (first == places.size()) return std::nullopt;
  int number = 0;
  for (qsizetype i = first; i < places.size(); ++i) {
    if (!IsDigit(places[i])) return std::nullopt;
    number = number * 10 + (places[i].unicode() - u'0');
  }
  return number;
}

JumpBox::JumpBox(QWidget* parent) : QLineEdit(UnfilledPlaces(), parent) {
  setMaxLength(Places);
  // Ways of editing that would not respect the fixed places.
  setContextMenuPolicy(Qt::NoContextMenu);
  setAcceptDrops(false);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  textBeforeEdit_ = Text();
}

void JumpBox::SetText(const QString& text) {
  QString places = text.left(Places);
  for (QChar& c : places) {
    if (!IsDigit(c)) c = Unfilled;
  }
  places = QString(Places - places.size(), Unfilled) + places;
  ApplyProgramText(places);
}

void JumpBox::ApplyProgramText(const QString& places) {
  if (places == Text()) return;
  textBeforeEdit_ = places;
  setText(places);  // also clears the modified flag
  emit changed();
}

void JumpBox::ApplyUserEdit(const QString& places, int cursor) {
  const bool contentChanges = places != Text();
  if (contentChanges) setText(places);
  setModified(true);
  setCursorPosition(cursor);
  // Last, since a handler may set the text again from the program.
  if (contentChanges) emit changed();
}

void JumpBox::TypeDigit(QChar digit) {
  QString places = Text();
  int cursor = cursorPosition();
  if (hasSelectedText()) {
    cursor = selectionStart();
    for (int i = cursor; i < selectionEnd(); ++i) places[i] = Unfilled;
  }
  if (cursor < Places) places[cursor++] = digit;
  ApplyUserEdit(places, cursor);
}

void JumpBox::ClearPlaces(bool backwards) {
  QString places = Text();
  int cursor = cursorPosition();
  if (hasSelectedText()) {
    cursor = selectionStart();
    for (int i = cursor; i < selectionEnd(); ++i) places[i] = Unfilled;
  } else if (backwards) {
    if (cursor > 0) places[--cursor] = Unfilled;
  } else if (cursor < Places) {
    places[cursor] = Unfilled;
  }
  ApplyUserEdit(places, cursor);
}

bool JumpBox::RefusesToEnd() const { return isModified() && Text().contains(Unfilled); }

void JumpBox::ReportInvalidInput() {
  QApplication::beep();
  // Shown the way an uncaught error would be.
  ShowExceptionMessage(InvalidInputText);
}

void JumpBox::HandFocusBack() {
  if (hasFocus()) window()->setFocus(Qt::OtherFocusReason);
}

void JumpBox::RefuseLeaving() {
  // The user may have abandoned the edit meanwhile.
  if (!RefusesToEnd()) return;
  setFocus(Qt::OtherFocusReason);
  ReportInvalidInput();
}

bool JumpBox::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // Accepting claims the key for keyPressEvent; ignoring lets a shortcut
    // of the window have it.
    event->setAccepted(IsOwnKey(static_cast<QKeyEvent*>(event)));
    return true;
  }
  return QLineEdit::event(event);
}

void JumpBox::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (RefusesToEnd()) {
      const auto number = RunMovedRight(Text());
      if (!number) {
        ReportInvalidInput();
        event->accept();
        return;
      }
      // "123" typed over the places then Enter: the number 123.
      ApplyUserEdit(*number, Places);
    }
    QLineEdit::keyPressEvent(event);
    if (Number()) HandFocusBack();
    return;
  }
  if (key == Qt::Key_Escape) {
    if (!isModified()) {
      HandFocusBack();
      QLineEdit::keyPressEvent(event);  // passes it on to the window
      return;
    }
    setModified(false);
    ApplyProgramText(textBeforeEdit_);
    HandFocusBack();
    event->accept();
    return;
  }
  if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
    ClearPlaces(key == Qt::Key_Backspace);
    event->accept();
    return;
  }
  const QString text = event->text();
  if (text.size() == 1 && IsDigit(text.front()) &&
      !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    TypeDigit(text.front());
    event->accept();
    return;
  }
  if (IsNavigationKey(event)) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (IsEditingKey(event)) {
    event->accept();  // swallowed: no other character goes into a place
    return;
  }
  event->ignore();
}

void JumpBox::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // A click on a control that takes no focus (a button) leaves the box all
  // the same, so clicks are watched while the box has the focus.
  qApp->installEventFilter(this);
}

bool JumpBox::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && RefusesToEnd()) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool elsewhereInWindow = widget != nullptr && widget != this && !isAncestorOf(widget) &&
                                   widget->window() == window() && qobject_cast<QMenuBar*>(widget) == nullptr;
    if (elsewhereInWindow) {
      QMetaObject::invokeMethod(this, &JumpBox::RefuseLeaving, Qt::QueuedConnection);
      return true;  // the click's own action is not carried out
    }
  }
  return QLineEdit::eventFilter(watched, event);
}

void JumpBox::focusOutEvent(QFocusEvent* event) {
  qApp->removeEventFilter(this);
  QLineEdit::focusOutEvent(event);
  // Switching to another window or opening a menu does not leave the box.
  const Qt::FocusReason reason = event->reason();
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
  if (RefusesToEnd()) {
    // Taking the focus back while Qt is still moving it would leave the focus
    // chain half changed; do it once the move has finished.
    QMetaObject::invokeMethod(this, &JumpBox::RefuseLeaving, Qt::QueuedConnection);
    return;
  }
  if (isModified()) {
    // A complete edit is accepted: Escape no longer goes back behind it.
    setModified(false);
    textBeforeEdit_ = Text();
  }
}

void JumpBox::mouseReleaseEvent(QMouseEvent* event) {
  // The middle button pastes the selection on X11; nothing is pasted here.
  if (event->button() == Qt::MiddleButton) {
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

}  // namespace kesto::desktop
