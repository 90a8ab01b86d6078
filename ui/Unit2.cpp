// The clock-sync window: the computer's clock shown, and the clock file
// written to the volume chosen.
#include "ui/Unit2.h"

#include <QDir>
#include <QFontMetrics>
#include <QLocale>

#include "clocksync/clock_sync_record.h"
#include "desktop/message_box.h"
#include "desktop/qt_text.h"
#include "player/texts.h"
#include "ui/painting.h"

namespace kesto::ui {

using namespace player::texts;
namespace {

using desktop::Q;

// The locale's short time format with seconds: where it has none, ":ss" is
// added after the minutes with the separator the locale puts between hours
// and minutes ("." in Finnish, say).
QString TimeFormatWithSeconds(const QLocale& locale) {
  QString format = locale.timeFormat(QLocale::ShortFormat);
  if (format.contains('s')) return format;
  const qsizetype minutes = format.indexOf('m');
  if (minutes < 0) return format;
  qsizetype hoursEnd = minutes;
  while (hoursEnd > 0 && format[hoursEnd - 1] != 'h' && format[hoursEnd - 1] != 'H') --hoursEnd;
  QString separator = hoursEnd > 0 ? format.mid(hoursEnd, minutes - hoursEnd) : QString();
  // Quoted words ("HH 'h' mm") are no separator for seconds.
  if (separator.isEmpty() || separator.contains('\'')) separator = ":";
  const qsizetype minutesEnd = format.indexOf("mm", minutes) == minutes ? minutes + 2 : minutes + 1;
  format.insert(minutesEnd, separator + "ss");
  return format;
}

}  // namespace

TForm2::TForm2(QWidget* parent, VolumeSource volumes, Clock clock)
    : QWidget(parent, Qt::Window), volumes_(std::move(volumes)), clock_(std::move(clock)) {
  setObjectName("Form2");
  Label1 = new QLabel("Label1", this);
  Label1->move(48, 16);
  Label1->setFont(PixelFont(32));
  Paint(Label1, Teal);

  Button1 = new QPushButton(this);
  Button1->setGeometry(16, 96, 105, 33);
  DriverList = new QComboBox(this);
  DriverList->setGeometry(192, 96, 137, 26);
  DriverList->setFont(PixelFont(16));

  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &TForm2::Timer1Timer);
  connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
  Timer1->start();

  FormOnCreate();
}

void TForm2::FormOnCreate() {
  Button1->setText(Q(ClockText(TextKey::ExpressTimeText)));
  setWindowTitle(Q(ClockText(TextKey::ClockTitleText)));
  move(192, 131);
  resize(381, 192);
  FillDriverList();
}

void TForm2::showEvent(QShowEvent* event) {
  // Cards come and go: list the volumes as they are when the window opens,
  // keeping the user's choice while it is still there.
  FillDriverList();
  QWidget::showEvent(event);
}

void TForm2::FillDriverList() {
  const QString chosen = DriverList->currentText();
  const auto volumes = volumes_();
  DriverList->clear();
  for (const auto& volume : volumes) DriverList->addItem(volume.RootPath);
  const int kept = chosen.isEmpty() ? -1 : DriverList->findText(chosen);
  DriverList->setCurrentIndex(kept >= 0 ? kept : desktop::PreferredVolume(volumes));
}

QString TForm2::ClockLabelText(const QDateTime& when, const QLocale& locale) {
  // The C locale's own short date ("15 Dec 2026") leaves the time no room
  // in the window; the ISO date does.
  const bool plain = locale.language() == QLocale::C;
  QString text = plain ? when.date().toString(Qt::ISODate) : locale.toString(when.date(), QLocale::ShortFormat);
  const QTime time = when.time();
  if (time.hour() != 0 || time.minute() != 0 || time.second() != 0) {
    text += ' ' + locale.toString(time, plain ? QStringLiteral("HH:mm:ss") : TimeFormatWithSeconds(locale));
  }
  return text;
}

void TForm2::Timer1Timer() {
  Label1->setText(ClockLabelText(clock_()));
  FitClockLabel();
}

void TForm2::FitClockLabel() {
  // A long date (the C locale's ISO one, say) would run past the window's
  // edge at 32 pixels: the letters close up by up to 2 pixels each first.
  QFont font = Label1->font();
  for (int spacing = 0; spacing >= -2; --spacing) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    if (Label1->x() + QFontMetrics(font).horizontalAdvance(Label1->text()) <= width()) break;
  }
  Label1->setFont(font);
  Label1->adjustSize();
}

void TForm2::Button1Click() {
  const QDateTime now = clock_();
  const auto record = clocksync::ClockSyncRecord::From(
      {now.date().year(), now.date().month(), now.date().day(), now.time().hour(), now.time().minute(),
       now.time().second()});
  const QString root = DriverList->currentText();
  const QString caption = Q(ClockText(TextKey::ClockTitleText));
  if (root.isEmpty()) {
    // Nothing is written until the user has chosen where.
    desktop::ShowMessageBox(this, QString::fromUtf8(DriverList->count() == 0 ? NoCardVolumeText : ChooseCardVolumeText),
                            caption, desktop::MessageIcon::Error);
    return;
  }
  // The root as listed ends in its separator ("/", "e:\") or names a
  // mount folder ("/media/user/CARD").
  QString path = root.endsWith('/') || root.endsWith('\\') ? root : root + QDir::separator();
  path += clocksync::ClockFileName;
  const os::Status written = clocksync::WriteClockFile(path.toStdString(), record);
  // Shown with the system's separators, whichever the root was listed with.
  const QString shown = QDir::toNativeSeparators(path);
  if (written.Ok()) {
    desktop::ShowMessageBox(this, Q(ClockText(TextKey::SyncToText)) + shown + Q(ClockText(TextKey::InsertCardText)),
                             caption, desktop::MessageIcon::None);
  } else {
    desktop::ShowMessageBox(this, Q(ClockText(TextKey::CreateFailText)), caption, desktop::MessageIcon::Error,
                             shown + '\n' + Q(written.Error()));
  }
}

}  // namespace kesto::ui
