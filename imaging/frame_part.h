// A rectangle of a decoded frame drawn scaled into a target: the visible
// part of a zoomed picture, so that nothing outside it costs anything.
#pragma once

#include "imaging/pixels.h"

namespace kesto::imaging {

// A rectangle in the frame's pixels; its edges need not be whole pixels.
struct PartRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// How pixels are enlarged from two target pixels per frame pixel on.
enum class Enlarging {
  Squares,  // each frame pixel a square of its own colour, as recorded
  Smooth,   // blended between the neighbouring pixels' centres
};

// From this many target pixels per frame pixel on (in both directions)
// pixels are enlarged; below it each target pixel is the area average of
// the frame pixels it covers.
inline constexpr double EnlargeFrom = 2;

// Draws source of frame (decoded pixels) into the whole of target, scaled
// to fill it. The area average takes source's edges at whole pixels, and
// at equal whole sizes is an exact copy. False when source is empty or not
// inside frame, or either picture has no pixels.
bool DrawPart(const RgbView& frame, const PartRect& source, const RgbView& target, Enlarging enlarging);

// The whole of frame into target, each target pixel the frame pixel its
// centre falls on, at any scale: a small picture drawn again with every
// frame, at a fraction of an average's cost.
bool DrawSampled(const RgbView& frame, const RgbView& target);

}  // namespace kesto::imaging
