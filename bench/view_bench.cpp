// Fastest playback zoomed and in a large picture area, against the window as it starts.
#include "bench/view_bench.h"

#include <QCoreApplication>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "bench/measure.h"
#include "bench/playback_bench.h"

namespace kesto::bench {
namespace {

// Resizes the main window by the picture area's growth and waits until the
// area has followed.
void ResizeArea(BenchWindow& window, QSize area) {
  ui::TForm1& main = window.Main();
  main.resize(main.minimumSize() + (area - QSize(player::PictureWidth, player::PictureHeight)));
  const double until = WallSeconds() + 5;
  while (main.Image1->size() != area) {
    if (WallSeconds() > until) throw std::runtime_error("the picture area did not follow the window's size");
    QCoreApplication::processEvents();
  }
}

}  // namespace

ViewPlaybackCost MeasureZoomedPlayback(BenchWindow& window, int frames, double scale, int repetitions) {
  desktop::PictureCanvas& canvas = *window.Main().Image1;
  std::vector<double> plain;
  std::vector<double> zoomed;
  for (int rep = 0; rep < repetitions; ++rep) {
    canvas.ResetView();
    plain.push_back(MeasureFastestPlayback(window, frames).CpuPerFrame);
    // One recorded pixel per screen pixel, then steps of the square root of two.
    canvas.ShowActualSize();
    canvas.Step(static_cast<int>(std::lround(2 * std::log2(scale))));
    if (std::abs(canvas.View().Scale() - scale) > 1e-6) throw std::runtime_error("the zoom did not reach its scale");
    zoomed.push_back(MeasureFastestPlayback(window, frames).CpuPerFrame);
  }
  canvas.ResetView();
  return {Median(plain), Median(zoomed)};
}

ViewPlaybackCost MeasureLargeAreaPlayback(BenchWindow& window, int frames, QSize area, int repetitions) {
  std::vector<double> first;
  std::vector<double> large;
  for (int rep = 0; rep < repetitions; ++rep) {
    ResizeArea(window, QSize(player::PictureWidth, player::PictureHeight));
    first.push_back(MeasureFastestPlayback(window, frames).CpuPerFrame);
    ResizeArea(window, area);
    large.push_back(MeasureFastestPlayback(window, frames).CpuPerFrame);
  }
  ResizeArea(window, QSize(player::PictureWidth, player::PictureHeight));
  return {Median(first), Median(large)};
}

}  // namespace kesto::bench
