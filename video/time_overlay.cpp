/*
 * Paints a line of text over the top-left corner of a picture, writing directly into its three
 * planes. The drawing call gets the box and the dot size from the layout function, darkens that
 * box and neutralises its colour, then looks up each character's dots and fills one luma square
 * per lit dot. The text goes on after the box, since it overwrites it. Nothing is kept between
 * calls.
 */
#include "video/time_overlay.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kesto::video {
namespace {

constexpr int GlyphWidth = 5, GlyphHeight = 7;
constexpr std::uint8_t BoxLuma = 16, TextLuma = 235, NeutralChroma = 128;

struct Glyph {
  char Character;
  std::array<std::uint8_t, GlyphHeight> Rows;  // bit 4 is the leftmost dot
};

// Searched by Character, so the order of entries is free. A character with no entry lights no dots
// but still takes up its place in the line.
constexpr Glyph Font[] = {
    {'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}},
    {'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}},
    {'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}},
    {'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}},
    {'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}},
    {'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}},
    {'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}},
    {'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}},
    {'/', {0b00001, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b10000}},
    {':', {0b00000, 0b01100, 0b01100, 0b00000, 0b01100, 0b01100, 0b00000}},
    {'-', {0b00000, 0b00000, 0b00000, 0b11111, 0b00000, 0b00000, 0b00000}},
};

const Glyph* GlyphOf(char c) {
  for (const Glyph& g : Font) {
    if (g.Character == c) return &g;
  }
  return nullptr;
}

// x1 and y1 are exclusive. x1 must not be below x0, because the difference becomes an unsigned
// length for memset; equal values write nothing.
void Fill(Plane plane, int x0, int y0, int x1, int y1, std::uint8_t value) {
  for (int y = y0; y < y1; ++y) std::memset(plane.Data + static_cast<std::ptrdiff_t>(y) * plane.Stride + x0, value, static_cast<std::size_t>(x1 - x0));
}

}  // namespace

bool GlyphDot(char c, int x, int y) {
  const Glyph* g = GlyphOf(c);
  if (g == nullptr || x < 0 || x >= GlyphWidth || y < 0 || y >= GlyphHeight) return false;
  // Column 0 is the highest of the five bits. Row 1 of '1' is 0b01100: column 1 shifts it by 3 and
  // finds a lit dot, column 0 shifts it by 4 and finds none.
  return (g->Rows[static_cast<std::size_t>(y)] >> (GlyphWidth - 1 - x)) & 1;
}

OverlayBox TimeOverlayBox(int width, int height, std::string_view text) {
  OverlayBox box;
  // Two dots a row at 288 lines, three at 480: large enough to read after
  // compression, small enough to leave the picture to the picture.
  box.Scale = std::max(1, height / 144);
  const int pad = 2 * box.Scale;
  const int advance = (GlyphWidth + 1) * box.Scale;
  // The gap after the last glyph is dropped. At 288 lines the scale is 2, so 19 characters take 19
  // * 12 - 2 = 226 pixels, and the box is 234 x 22.
  const int textWidth = text.empty() ? 0 : static_cast<int>(text.size()) * advance - box.Scale;
  box.TextX = pad;
  box.TextY = pad;
  // Even sizes, so that the box covers whole chroma samples.
  box.Width = std::min(width, (2 * pad + textWidth + 1) & ~1);
  box.Height = std::min(height, (2 * pad + GlyphHeight * box.Scale + 1) & ~1);
  return box;
}

void DrawTimeOverlay(Plane y, Plane u, Plane v, int width, int height, std::string_view text) {
  const OverlayBox box = TimeOverlayBox(width, height, text);
  Fill(y, 0, 0, box.Width, box.Height, BoxLuma);
  // Rounded up because clipping to a picture with an odd side can leave the box odd, and its last
  // column or row still needs a chroma sample.
  Fill(u, 0, 0, (box.Width + 1) / 2, (box.Height + 1) / 2, NeutralChroma);
  Fill(v, 0, 0, (box.Width + 1) / 2, (box.Height + 1) / 2, NeutralChroma);
  const int s = box.Scale;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int left = box.TextX + static_cast<int>(i) * (GlyphWidth + 1) * s;
    for (int row = 0; row < GlyphHeight; ++row) {
      for (int column = 0; column < GlyphWidth; ++column) {
        if (!GlyphDot(text[i], column, row)) continue;
        // Both ends are clamped to the same edge, so a dot wholly outside becomes an empty span,
        // not a negative one.
        const int x0 = left + column * s, y0 = box.TextY + row * s;
        // Dots past the box's clipped edge stay undrawn.
        Fill(y, std::min(x0, box.Width), std::min(y0, box.Height), std::min(x0 + s, box.Width),
             std::min(y0 + s, box.Height), TextLuma);
      }
    }
  }
}

}  // namespace kesto::video
