#include "desktop/message_box.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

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

// What RunBox answers when the offered button was chosen.
constexpr int OfferChosen = -1;

// A box of the program's kind: plain texts, details below the text; with an
// offer, a button of that text beside the standard ones.
int RunBox(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon, const QString& details,
           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
           const QString& offer = QString()) {
  QMessageBox box(ToQtIcon(icon), caption, text, buttons, owner);
  QPushButton* offered = offer.isEmpty() ? nullptr : box.addButton(offer, QMessageBox::AcceptRole);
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
  const int chosen = box.exec();
  return offered != nullptr && box.clickedButton() == offered ? OfferChosen : chosen;
}

}  // namespace

MessageBoxCapture::MessageBoxCapture() : previous_(activeCapture) { activeCapture = this; }

MessageBoxCapture::~MessageBoxCapture() { activeCapture = previous_; }

void ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon,
                    const QString& details) {
  ShowMessageBoxOffering(owner, text, caption, icon, details, QString());
}

bool ShowMessageBoxOffering(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon,
                            const QString& details, const QString& offer) {
  if (activeCapture != nullptr) {
    activeCapture->records_.push_back({owner, text, caption, icon, details});
    activeCapture->offers_.push_back(offer);
    return !offer.isEmpty() && activeCapture->takeOffers_;
  }
  return RunBox(owner, text, caption, icon, details, QMessageBox::Ok, QMessageBox::Ok, offer) == OfferChosen;
}

bool AskMessageBox(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon,
                   const QString& details) {
  if (activeCapture != nullptr) {
    activeCapture->records_.push_back({owner, text, caption, icon, details, true});
    activeCapture->offers_.push_back(QString());
    return activeCapture->answerYes_;
  }
  // Closing the box with Escape or its frame answers No.
  return RunBox(owner, text, caption, icon, details, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

}  // namespace kesto::desktop
