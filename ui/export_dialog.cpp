/*
 * Builds the form that picks a stretch of frames and how its video is made, and turns the choices
 * into a jobs::ExportRequest. The widgets hold the state; only the events are kept beside them,
 * unchanged after construction. Ticks stay when a box is turned off, so the Chosen methods weigh
 * each tick against the form, and both Update and Request go through them to keep the boxes and
 * the request in agreement. The caller runs the dialog and takes Request once it is accepted.
 */
#include "ui/export_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "desktop/qt_text.h"
#include "player/texts.h"

namespace kesto::ui {
namespace {

using desktop::U;

// The forms offered, by the extension the job knows them by.
const char* const Forms[] = {"mkv", "mp4", "avi"};

// Beyond a usual camera's rate; a time-lapse wants far less.
constexpr int MostFramesPerSecond = 60;
// In pixels: two margins of 2 and 2 for the cursor, 6 in all.
constexpr int RateTextRoom = 2 * 2 + 2;

// The range is set before the value, since a new spin box stops at 99 and would cut frame 1500
// down to it. A lastFrame of -1, from a recording with no frames, gives the range 0..0.
QSpinBox* FrameBox(std::int32_t value, std::int32_t lastFrame, QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setRange(0, std::max(lastFrame, 0));
  box->setValue(value);
  return box;
}

}  // namespace

ExportDialog::ExportDialog(std::int32_t first, std::int32_t last, std::int32_t lastFrame,
                           std::vector<recording::FrameSpan> events, QWidget* parent)
    : QDialog(parent), events_(std::move(events)) {
  setWindowTitle(U(player::texts::ExportVideoTitleText));
  From = FrameBox(first, lastFrame, this);
  To = FrameBox(last, lastFrame, this);
  Form = new QComboBox(this);
  for (const char* form : Forms) Form->addItem(U(form));
  Rate = new QSpinBox(this);
  Rate->setRange(0, MostFramesPerSecond);
  // Shown in place of the number at the range's minimum, 0, which RateChosen turns into no
  // constant rate.
  Rate->setSpecialValueText(U(player::texts::ExportRateStampsText));
  Rate->setValue(0);
  // Qt sizes a spin box for its words with no room for its line edit's own
  // margins (2 pixels a side) and cursor, which scroll the first letter out
  // of sight: the box gets that room too.
  Rate->setMinimumWidth(Rate->sizeHint().width() + RateTextRoom);
  TimeTrack = new QCheckBox(this);
  TimeTrack->setChecked(true);
  H264 = new QCheckBox(this);
  H264->setChecked(false);
  ActivityOnly = new QCheckBox(this);
  ActivityOnly->setChecked(false);
  TimeAt = new QGroupBox(U(player::texts::ExportTimeAtText), this);
  // The three buttons share TimeAt as parent, which makes them exclusive: checking one clears the
  // others.
  TimeBelow = new QRadioButton(U(player::texts::ExportTimeBelowText), TimeAt);
  TimeTopLeft = new QRadioButton(U(player::texts::ExportTimeTopLeftText), TimeAt);
  TimeBottomRight = new QRadioButton(U(player::texts::ExportTimeBottomRightText), TimeAt);
  TimeBelow->setChecked(true);
  auto* places = new QHBoxLayout(TimeAt);
  for (QRadioButton* place : {TimeBelow, TimeTopLeft, TimeBottomRight}) places->addWidget(place);
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

  auto* form = new QFormLayout;
  form->addRow(U(player::texts::ExportFromText), From);
  form->addRow(U(player::texts::ExportToText), To);
  form->addRow(U(player::texts::ExportFormText), Form);
  form->addRow(U(player::texts::ExportRateText), Rate);
  form->addRow(U(player::texts::ExportTimeTrackText), TimeTrack);
  form->addRow(U(player::texts::ExportH264Text), H264);
  form->addRow(TimeAt);
  form->addRow(U(player::texts::ExportActivityOnlyText), ActivityOnly);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(Buttons);

  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(From, &QSpinBox::valueChanged, this, &ExportDialog::Update);
  connect(To, &QSpinBox::valueChanged, this, &ExportDialog::Update);
  connect(Form, &QComboBox::currentIndexChanged, this, &ExportDialog::Update);
  connect(H264, &QCheckBox::toggled, this, &ExportDialog::Update);
  // The values were set before the connections, so no signal has put the boxes in their first
  // state.
  Update();
}

// Looks the container up through a made-up file name such as "video.mp4". Each entry of Forms must
// be an extension ContainerOf knows, as the pointer is dereferenced unchecked. Request hands on
// the address, which must outlive this dialog.
const jobs::Container& ExportDialog::Format() const {
  return *jobs::ContainerOf("video." + Form->currentText().toStdString());
}

// An H.264 picture has the time drawn in: a time track would show it twice.
bool ExportDialog::TimeTrackChosen() const {
  return TimeTrack->isChecked() && jobs::CarriesTimeTrack(Format()) && !H264Chosen();
}
bool ExportDialog::H264Chosen() const { return H264->isChecked() && jobs::CarriesH264(Format()); }

std::optional<jobs::FrameRate> ExportDialog::RateChosen() const {
  if (Rate->value() == 0) return std::nullopt;
  // Read as kesto-tag reads its --fps, so both make the same video.
  return jobs::ParseFrameRate(std::to_string(Rate->value()));
}

video::TimePlace ExportDialog::TimePlaceChosen() const {
  if (TimeTopLeft->isChecked()) return video::TimePlace::TopLeft;
  if (TimeBottomRight->isChecked()) return video::TimePlace::BottomRight;
  return video::TimePlace::Below;
}

jobs::ExportRequest ExportDialog::Request() const {
  jobs::ExportRequest request;
  request.Format = &Format();
  request.From = std::int64_t{From->value()};
  request.To = std::int64_t{To->value()};
  request.Rate = RateChosen();
  request.TimeTrack = TimeTrackChosen();
  request.H264 = H264Chosen();
  request.Time = TimePlaceChosen();
  // A tick left on a disabled box does not count. The events are passed whole, not cut to the
  // stretch here.
  if (ActivityOnly->isChecked() && ActivityOnly->isEnabled()) request.Pieces = events_;
  return request;
}

// Ends are inclusive: an event of 100..150 touches the stretch 150..200 but not 151..200.
bool ExportDialog::EventInStretch() const {
  return std::any_of(events_.begin(), events_.end(), [this](const recording::FrameSpan& event) {
    return event.First <= To->value() && event.Last >= From->value();
  });
}

// Changes only what is enabled, never a value or tick, so it does not set off the signals that
// call it, and a tick counts again when its form returns. Equal ends are accepted as a stretch of
// one frame.
void ExportDialog::Update() {
  H264->setEnabled(jobs::CarriesH264(Format()));
  ActivityOnly->setEnabled(EventInStretch());
  TimeTrack->setEnabled(jobs::CarriesTimeTrack(Format()) && !H264Chosen());
  TimeAt->setEnabled(H264Chosen());
  // A stretch runs forwards.
  Buttons->button(QDialogButtonBox::Ok)->setEnabled(From->value() <= To->value());
}

// With the first number selected, typing replaces it at once.
void ExportDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  From->setFocus();
  From->selectAll();
}

}  // namespace kesto::ui
