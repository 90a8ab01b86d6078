/*
 * Constructs the windows in member order, then links them once all three exist.
 */
#include "ui/program_windows.h"

#include <utility>

namespace kesto::ui {

ProgramWindows::ProgramWindows(player::PlayerPaths paths, TForm2::VolumeSource volumes)
    : Main(std::move(paths)), ClockSync(nullptr, std::move(volumes)) {
  Main.SetCompanions(&ClockSync, &Zoom);
}

}  // namespace kesto::ui
