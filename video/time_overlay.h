// The date and time drawn into an H.264 export's pictures, so that the
// time survives wherever the clip goes: light text on a dark box, in a
// built-in 5x7 pixel font (digits, "/", ":", "-", "#" and space; anything
// else stays blank) scaled to the picture's height. By default the box is
// a band added below the picture, holding the frame number beside the
// time, so that it covers nothing; in a corner it holds the time alone and
// covers as little as it can. Drawn straight into a yuv420p picture.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "video/time_place.h"

namespace kesto::video {

struct Plane {
  std::uint8_t* Data = nullptr;
  int Stride = 0;  // bytes from one row to the next
};

struct OverlayBox {
  int Scale = 1;  // pixels per font dot
  int X = 0, Y = 0;           // the box's top-left pixel, even
  int Width = 0, Height = 0;  // the box, clipped to the picture
  int TextX = 0, TextY = 0;   // where the first glyph's top-left dot is
};

// The box and font size for text in the top-left corner of a width x height
// picture.
OverlayBox TimeOverlayBox(int width, int height, std::string_view text);

// The band's height below a width x pictureHeight picture: even, the same
// for every frame of the video whatever its frame number.
int TimeBandHeight(int width, int pictureHeight);

// The text drawn for a frame stamped stamp ("2024/12/31 23:40:05"):
// "2024-12-31 23:40:05 #1234" in the band, the time alone in a corner.
std::string DrawnTimeText(std::string_view stamp, std::int32_t frame, TimePlace place);

// Where text goes in a video of width x pictureHeight pictures, with the
// band below them when place is Below (the video is then taller by
// TimeBandHeight).
OverlayBox TimeBox(int width, int pictureHeight, TimePlace place, std::string_view text);

// Whether the font dot at column x, row y (0..4, 0..6) of c is lit.
bool GlyphDot(char c, int x, int y);

// Draws text in box into a yuv420p picture holding it (chroma planes of
// half size, rounded up). Limited-range values: the box 16, the text 235,
// the box's chroma neutral.
void DrawTimeBox(Plane y, Plane u, Plane v, const OverlayBox& box, std::string_view text);

}  // namespace kesto::video
