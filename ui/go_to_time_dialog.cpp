#include "ui/go_to_time_dialog.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>
#include <chrono>

#include "player/texts.h"

namespace kesto::ui {

using namespace std::chrono;

QDateTime ToDateTime(recording::StampTime stamp) {
  const auto midnight = floor<days>(stamp);
  const year_month_day date(midnight);
  const hh_mm_ss time(stamp - midnight);
  return QDateTime(QDate(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                         static_cast<int>(static_cast<unsigned>(date.day()))),
                   QTime(static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                         static_cast<int>(time.seconds().count())),
                   Qt::UTC);
}

recording::StampTime ToStamp(const QDateTime& when) {
  const QDate date = when.date();
  const QTime time = when.time();
  const sys_days midnight = year_month_day(year(date.year()), month(static_cast<unsigned>(date.month())),
                                           day(static_cast<unsigned>(date.day())));
  return midnight + hours(time.hour()) + minutes(time.minute()) + seconds(time.second());
}

GoToTimeDialog::GoToTimeDialog(recording::StampTime preset, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(texts::GoToTimeTitleText));
  Editor = new QDateTimeEdit(ToDateTime(preset), this);
  Editor->setTimeSpec(Qt::UTC);
  Editor->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  Editor->setCalendarPopup(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Editor);
  layout->addWidget(buttons);
}

void GoToTimeDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Editor->setFocus();
  Editor->setCurrentSectionIndex(0);
  Editor->setSelectedSection(QDateTimeEdit::YearSection);
}

recording::StampTime GoToTimeDialog::Chosen() const { return ToStamp(Editor->dateTime()); }

}  // namespace kesto::ui
