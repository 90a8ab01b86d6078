// The program's three windows, made as its start makes them: the main
// window, then the clock-sync window, then the zoom window, the latter two
// known to the main one. The program, the window tests and the benchmarks
// all build them here.
#pragma once

#include "player/player.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

namespace kesto::ui {

struct ProgramWindows {
  // volumes lists the clock file's possible targets (the mounted volumes
  // unless a test gives its own).
  explicit ProgramWindows(player::PlayerPaths paths,
                          TForm2::VolumeSource volumes = desktop::MountedVolumes);

  // Members are made in this order and go in the reverse one.
  TForm1 Main;
  TForm2 ClockSync;
  TForm3 Zoom;
};

}  // namespace kesto::ui
