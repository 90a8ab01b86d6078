// The adjustments panel: its controls, bound to the player's adjustments.
#include "ui/adjust_panel.h"

#include <QFormLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "desktop/qt_text.h"
#include "player/texts.h"

namespace kesto::ui {

using desktop::U;
using imaging::Adjustments;
namespace texts = player::texts;

namespace {

// Makes a spin box owned by parent. The box holds only as many decimals as it shows, so a value
// set with more is rounded: with 2 decimals, 1.234 becomes 1.23, and value() gives 1.23 back.
QDoubleSpinBox* NumberBox(double minimum, double maximum, double step, int decimals, QWidget* parent) {
  auto* box = new QDoubleSpinBox(parent);
  box->setRange(minimum, maximum);
  box->setSingleStep(step);
  box->setDecimals(decimals);
  // Each step shows at once; typed digits show as they are typed.
  box->setKeyboardTracking(true);
  return box;
}

}  // namespace

// Keeps a reference to player, which must outlive the panel. setSmooth must hold a callable, since
// it is called unchecked on each toggle.
AdjustPanel::AdjustPanel(player::Player& player, std::function<void(bool)> setSmooth, QWidget* owner)
    : QWidget(owner, Qt::Tool), player_(player), setSmooth_(std::move(setSmooth)) {
  setObjectName("AdjustPanel");
  setWindowTitle(U(texts::AdjustPanelTitleText));
  AutoLevels = new QCheckBox(U(texts::AdjustAutoLevelsText), this);
  Brightness = NumberBox(Adjustments::MinBrightness, Adjustments::MaxBrightness, 5, 0, this);
  Contrast = NumberBox(Adjustments::MinContrast, Adjustments::MaxContrast, 0.1, 2, this);
  Gamma = NumberBox(Adjustments::MinGamma, Adjustments::MaxGamma, 0.1, 2, this);
  SharpenAmount = NumberBox(Adjustments::MinSharpenAmount, Adjustments::MaxSharpenAmount, 0.1, 2, this);
  SharpenRadius = NumberBox(Adjustments::MinSharpenRadius, Adjustments::MaxSharpenRadius, 0.1, 1, this);
  Average = new QSpinBox(this);
  // The range also clamps what Refresh puts in: a count above MaxFrames would show as MaxFrames.
  Average->setRange(1, jobs::FrameAverager::MaxFrames);
  Smooth = new QCheckBox(U(texts::AdjustSmoothText), this);
  Reset = new QPushButton(U(texts::AdjustResetText), this);
  auto* note = new QLabel(U(texts::AdjustAverageNoteText), this);
  note->setWordWrap(true);

  auto* form = new QFormLayout;
  form->addRow(AutoLevels);
  form->addRow(U(texts::AdjustBrightnessText), Brightness);
  form->addRow(U(texts::AdjustContrastText), Contrast);
  form->addRow(U(texts::AdjustGammaText), Gamma);
  form->addRow(U(texts::AdjustSharpenAmountText), SharpenAmount);
  form->addRow(U(texts::AdjustSharpenRadiusText), SharpenRadius);
  form->addRow(U(texts::AdjustAverageText), Average);
  form->addRow(note);
  form->addRow(Smooth);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(Reset);

  // Filled before the signals are connected, so opening the panel sends nothing to the player.
  Refresh();
  connect(AutoLevels, &QCheckBox::toggled, this, &AdjustPanel::Changed);
  for (QDoubleSpinBox* box : {Brightness, Contrast, Gamma, SharpenAmount, SharpenRadius}) {
    connect(box, &QDoubleSpinBox::valueChanged, this, &AdjustPanel::Changed);
  }
  connect(Average, &QSpinBox::valueChanged, this, &AdjustPanel::Changed);
  // Smoothing is no part of the player's adjustments: it goes straight to the callback, and
  // neither Refresh nor Reset touches this box.
  connect(Smooth, &QCheckBox::toggled, this, [this](bool on) { setSmooth_(on); });
  connect(Reset, &QPushButton::clicked, this, [this] {
    player_.ResetAdjustments();
    // The reset changes the player alone; the controls have to be read back from it.
    Refresh();
  });
}

void AdjustPanel::Refresh() {
  // Each setter below emits its change signal at once. Unguarded, a new brightness would make
  // Changed send the player the old contrast and gamma still in the other boxes.
  refreshing_ = true;
  const Adjustments& adjust = player_.Adjust();
  AutoLevels->setChecked(adjust.AutoLevels);
  Brightness->setValue(adjust.Brightness);
  Contrast->setValue(adjust.Contrast);
  Gamma->setValue(adjust.Gamma);
  SharpenAmount->setValue(adjust.SharpenAmount);
  SharpenRadius->setValue(adjust.SharpenRadius);
  Average->setValue(player_.AverageCount());
  refreshing_ = false;
}

void AdjustPanel::Changed() {
  // Only changes made by the user go on to the player.
  if (refreshing_) return;
  // Built from defaults rather than from the player's current values, so an adjustment without a
  // control here would be sent as its default.
  Adjustments adjust;
  adjust.AutoLevels = AutoLevels->isChecked();
  adjust.Brightness = Brightness->value();
  adjust.Contrast = Contrast->value();
  adjust.Gamma = Gamma->value();
  adjust.SharpenAmount = SharpenAmount->value();
  adjust.SharpenRadius = SharpenRadius->value();
  // One control changed: the other call finds nothing new.
  player_.SetAdjustments(adjust);
  player_.SetAverageCount(Average->value());
}


}  // namespace kesto::ui
