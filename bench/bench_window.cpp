/*
 * Drives the real program windows for the benchmarks through the controls a user would touch, and
 * throws when the player did not follow or a message box was recorded.
 */
#include "bench/bench_window.h"

#include <QCoreApplication>
#include <stdexcept>

#include "desktop/pump_wait.h"
#include "recording/recording_set.h"

namespace kesto::bench {

BenchWindow::BenchWindow() {
  if (tempDir_.Path().empty()) throw std::runtime_error("cannot create the private temporary folder");
  windows_ = std::make_unique<ui::ProgramWindows>(
      player::PlayerPaths{captureRoot_ / "capture/", tempDir_.Path() + "tmp.jpg"});
  windows_->Main.show();
}

// Takes the windows down while the message capture and both temporary folders still exist.
BenchWindow::~BenchWindow() {
  windows_.reset();
}

void BenchWindow::Open(const std::string& folder) {
  Player().OpenPath(folder + recording::IndexFileName);
  if (Player().Context().State != player::StateLoaded || !boxes_.Records().empty()) {
    throw std::runtime_error(folder + ": does not open as a whole recording");
  }
  desktop::PumpWait(50);
}

void BenchWindow::JumpTo(int frame) {
  // Emptied first, so that the number the box already holds counts again.
  Main().MaskEdit1->SetText(QString());
  Main().SetJumpText(std::to_string(frame));
  if (Player().Context().CurrentFrame != frame || !boxes_.Records().empty()) {
    throw std::runtime_error("the jump to frame " + std::to_string(frame) + " did not happen");
  }
  QCoreApplication::processEvents();
}

void BenchWindow::SetSpeedStep(int step) {
  // The bar runs opposite to the step: step 0, the fastest, is its maximum position.
  Main().TrackBar2->SetPosition(Main().TrackBar2->Maximum() - step);
  if (Player().Context().SpeedStep != step) throw std::runtime_error("the speed bar did not move");
}

void UseOffscreenPlatform() {
  // A platform already set in the environment wins, so the windows can be watched on a real
  // screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

}  // namespace kesto::bench
