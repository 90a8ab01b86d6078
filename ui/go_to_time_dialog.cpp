/*
 * Reads a typed line as a full stamp or as a time of day alone. The dialog keeps no parsed result:
 * Chosen and ChosenTimeOfDay parse the line's current text at each call, and the OK button is
 * switched by those same two calls. ToStamp works apart from the dialog.
 */
#include "ui/go_to_time_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <chrono>

#include "player/texts.h"

namespace kesto::ui {

using namespace std::chrono;

recording::StampTime ToStamp(const QDateTime& when) {
  const QDate date = when.date();
  const QTime time = when.time();
  // Built from calendar fields, not from an epoch count, so no time zone shift enters: 14:30 stays
  // 14:30. The date must be valid.
  const sys_days midnight = year_month_day(year(date.year()), month(static_cast<unsigned>(date.month())),
                                           day(static_cast<unsigned>(date.day())));
  return midnight + hours(time.hour()) + minutes(time.minute()) + seconds(time.second());
}

GoToTimeDialog::GoToTimeDialog(recording::StampTime preset, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(player::texts::GoToTimeTitleText));
  Editor = new QLineEdit(QString::fromStdString(recording::TimeText(preset)), this);
  // Only what a time is written with goes in; whether it is one, the parser
  // says.
  Editor->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/:T -]*")), Editor));
  // The sample below has 19 characters, which leaves 13 for stray spaces in a pasted time.
  Editor->setMaxLength(32);
  Editor->setMinimumWidth(Editor->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) * 3 / 2);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  Ok = buttons->button(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Connected after the preset went in, so OK starts enabled and is first judged at the first
  // edit.
  connect(Editor, &QLineEdit::textChanged, this,
          [this] { Ok->setEnabled(Chosen().has_value() || ChosenTimeOfDay().has_value()); });
  Format = new QLabel(QString::fromUtf8(player::texts::GoToTimeFormatText), this);
  Format->setTextFormat(Qt::PlainText);
  auto* line = new QHBoxLayout;
  line->addWidget(Editor);
  line->addWidget(Format);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(line);
  layout->addWidget(buttons);
}

void GoToTimeDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Editor->setFocus();
  Editor->selectAll();
}

std::optional<recording::StampTime> GoToTimeDialog::Chosen() const {
  // Spaces around a pasted time are not part of it.
  return recording::ParseTimeText(Editor->text().trimmed().toStdString());
}

// Independent of Chosen: OK needs just one of the two, so a caller must be ready for either to be
// empty.
std::optional<recording::TimeOfDay> GoToTimeDialog::ChosenTimeOfDay() const {
  return recording::ParseTimeOfDayText(Editor->text().trimmed().toStdString());
}

}  // namespace kesto::ui
