#include "desktop/message_box.h"

#include <QLabel>
#include <QMessageBox>

namespace kesto::desktop {
namespace {

MessageBoxCapture* activeCapture = nullptr;

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

// A box of the program's kind: plain texts, details below the text.
int RunBox(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon, const QString& details,
           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
  QMessageBox box(ToQtIcon(icon), caption, text, buttons, owner);
  box.setDefaultButton(defaultButton);
  // Texts carry paths and volume labels from outside: never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setInformativeText(details);
  // The informative text's label takes markup whenever the text looks like
  // some; the box offers no setting for it.
  if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
    informative->setTextFormat(Qt::PlainText);
  }
  // exec() makes the box modal to the whole application.
  return box.exec();
}

}  // namespace

MessageBoxCapture::MessageBoxCapture() : previous_(activeCapture) { activeCapture = this; }

MessageBoxCapture::~MessageBoxCapture() { activeCapture = previous_; }

void ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon,
                    const QString& details) {
  if (activeCapture != nullptr) {
    activeCapture->records_.push_back({owner, text, caption, icon, details});
    return;
  }
  RunBox(owner, text, caption, icon, details, QMessageBox::Ok, QMessageBox::Ok);
}

bool AskMessageBox(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon,
                   const QString& details) {
  if (activeCapture != nullptr) {
    activeCapture->records_.push_back({owner, text, caption, icon, details, true});
    return activeCapture->answerYes_;
  }
  // Closing the box with Escape or its frame answers No.
  return RunBox(owner, text, caption, icon, details, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

}  // namespace kesto::desktop
