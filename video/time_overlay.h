// The date and time drawn into an H.264 export's pictures, so that the
// time survives wherever the clip goes: light text on a dark box in the
// top-left corner, in a built-in 5x7 pixel font (digits, "/", ":", "-" and
// space; anything else stays blank) scaled to the picture's height. Drawn
// straight into a yuv420p picture.
#pragma once

#include <cstdint>
#include <string_view>

namespace kesto::video {

struct Plane {
  std::uint8_t* Data = nullptr;
  int Stride = 0;  // bytes from one row to the next
};

struct OverlayBox {
  int Scale = 1;  // pixels per font dot
  int Width = 0, Height = 0;  // the box, from the corner, clipped to the picture
  int TextX = 0, TextY = 0;   // where the first glyph's top-left dot is
};

// The box and font size for text in a width x height picture.
OverlayBox TimeOverlayBox(int width, int height, std::string_view text);

// Whether the font dot at column x, row y (0..4, 0..6) of c is lit.
bool GlyphDot(char c, int x, int y);

// Draws text into a width x height yuv420p picture (chroma planes of
// half size, rounded up). Limited-range values: the box 16, the text 235,
// the box's chroma neutral.
void DrawTimeOverlay(Plane y, Plane u, Plane v, int width, int height, std::string_view text);

}  // namespace kesto::video
