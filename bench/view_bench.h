// Fastest playback through a zoomed picture and through a large picture
// area, each against the same playback as the window starts.
#pragma once

#include <QSize>

#include "bench/bench_window.h"

namespace kesto::bench {

// Processor time of the whole process per frame, the median over the
// repetitions, the two ways taking turns.
struct ViewPlaybackCost {
  double AsStarted = 0;  // the whole frame at the window's first size
  double Changed = 0;    // zoomed, or in the larger area
};

// Fastest playback of the last `frames` frames of the open recording,
// unzoomed and zoomed to scale screen pixels per recorded pixel about the
// centre (the view holds over the playback).
ViewPlaybackCost MeasureZoomedPlayback(BenchWindow& window, int frames, double scale, int repetitions);

// The same at the window's first size (a 352 x 288 picture area) and with
// the window grown until its picture area is area.
ViewPlaybackCost MeasureLargeAreaPlayback(BenchWindow& window, int frames, QSize area, int repetitions);

}  // namespace kesto::bench
