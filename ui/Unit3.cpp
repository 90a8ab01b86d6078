#include "ui/Unit3.h"

#include <QShortcut>
#include <QTimer>

#include "desktop/application.h"
#include "player/texts.h"
#include "ui/fixed_window.h"

namespace kesto::ui {

using namespace player::texts;

TForm3::TForm3(QWidget* parent)
    : QWidget(parent, FixedWindowFlags) {
  setObjectName("Form3");
  connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, this, &QWidget::close);
  Image1 = new desktop::PictureCanvas(QSize(PictureWidth, PictureHeight), this);
  Image1->setObjectName("Image1");
  Image1->move(0, 0);
  FollowBox = new QCheckBox(QString::fromUtf8(ZoomFollowsText), this);
  FollowBox->setObjectName("FollowBox");
  FollowBox->setGeometry(8, PictureHeight + 2, PictureWidth - 16, FollowHeight - 4);
  FollowBox->setFocusPolicy(Qt::NoFocus);  // Escape and the keys stay the window's
  Form3OnCreate();
}

void TForm3::Form3OnCreate() {
  setWindowTitle(ZoomCaptionText);
  // The client area holds exactly the picture and the strip under it; the
  // frame around it is the window manager's.
  setFixedSize(PictureWidth, PictureHeight + FollowHeight);
}

void TForm3::ShowUnavailable(const QString& text) {
  show();
  raise();
  activateWindow();
  Image1->ShowUnavailable(text);
}

void TForm3::ShowPicture(const std::string& path) {
  show();
  raise();
  activateWindow();
  if (!picture_.Load(path)) return;
  const auto result = Image1->DrawStretched(picture_, QRect(0, 0, PictureWidth, PictureHeight),
                                            desktop::PictureCanvas::OnFailure::ShowPartial);
  if (!result.ok && result.errorCode != 0) {
    // Reported like any error no command catches, once the window is up.
    const QString text = QString("JPEG error #%1").arg(result.errorCode);
    QTimer::singleShot(0, this, [text] { desktop::ShowExceptionMessage(text); });
  }
}

void TForm3::Follow(imaging::JpegPicture& picture) {
  if (!Follows()) return;
  Image1->DrawStretched(picture, QRect(0, 0, PictureWidth, PictureHeight));
}

void TForm3::FollowUnavailable(const QString& text) {
  if (Follows()) Image1->ShowUnavailable(text);
}

}  // namespace kesto::ui
