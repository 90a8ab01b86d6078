// The program's three windows built as its start does, on whatever Qt
// platform the process runs (offscreen in the benchmarks), with a recording
// opened as a PATH argument opens it.
#pragma once

#include <memory>
#include <string>

#include "desktop/message_box.h"
#include "os/private_temp_dir.h"
#include "tests/support/temp_folder.h"
#include "ui/program_windows.h"

namespace kesto::bench {

class BenchWindow {
 public:
  // Snapshots would go to a fresh folder under the temporary folder, removed
  // at the end; the temporary picture lives in a private folder as in the
  // program.
  BenchWindow();
  ~BenchWindow();
  BenchWindow(const BenchWindow&) = delete;
  BenchWindow& operator=(const BenchWindow&) = delete;

  // Opens the recording in folder and lets the window settle (first frame
  // shown and painted). Throws when it does not open as a whole set or the
  // window had something to tell the user.
  void Open(const std::string& folder);

  ui::TForm1& Main() { return windows_->Main; }
  ui::TForm3& Zoom() { return windows_->Zoom; }
  player::Player& Player() { return windows_->Main.GetPlayer(); }

  // Moves to frame through the jump box, as when the user types it there.
  void JumpTo(int frame);
  // Sets the speed bar to a SpeedStep (0 fastest .. 10 slowest).
  void SetSpeedStep(int step);

 private:
  // A message box would wait for a person; it is recorded instead, and any
  // box makes the benchmark fail.
  desktop::MessageBoxCapture boxes_;
  testing::TempFolder captureRoot_;
  os::PrivateTempDir tempDir_;
  std::unique_ptr<ui::ProgramWindows> windows_;
};

// Sets the offscreen platform unless one was chosen.
void UseOffscreenPlatform();

}  // namespace kesto::bench
