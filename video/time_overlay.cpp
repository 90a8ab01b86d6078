/*
 * Turns a frame's time into dots of light luma on a dark box, written straight into the planes of
 * a yuv420p picture. The encoder asks TimeBandHeight once how many rows to add below the pictures,
 * then for each frame makes the text, gets its box from TimeBox and passes both to DrawTimeBox.
 * The band's height and its box both come from BandScale, so the rows reserved match the rows
 * drawn. Nothing is kept between calls: the same sizes and text give the same pixels.
 */
#include "video/time_overlay.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kesto::video {
namespace {

constexpr int GlyphWidth = 5, GlyphHeight = 7;
constexpr int Advance = GlyphWidth + 1;  // dots from one glyph to the next
constexpr std::uint8_t BoxLuma = 16, TextLuma = 235, NeutralChroma = 128;
// The band's longest text, "YYYY-MM-DD HH:MM:SS #1234567": a recording
// holds at most four files of 131072 slots, so seven digits.
constexpr int BandTextGlyphs = 28;

struct Glyph {
  char Character;
  std::array<std::uint8_t, GlyphHeight> Rows;  // bit 4 is the leftmost dot
};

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
    {'#', {0b01010, 0b01010, 0b11111, 0b01010, 0b11111, 0b01010, 0b01010}},
};

const Glyph* GlyphOf(char c) {
  for (const Glyph& g : Font) {
    if (g.Character == c) return &g;
  }
  // A space ends here too: it lights no dot but still takes up its advance.
  return nullptr;
}

void Fill(Plane plane, int x0, int y0, int x1, int y1, std::uint8_t value) {
  // A negative width would turn into a huge size_t for memset. Rows need no such check, as the
  // loop ends at once when y1 <= y0.
  if (x1 <= x0) return;
  for (int y = y0; y < y1; ++y) std::memset(plane.Data + static_cast<std::ptrdiff_t>(y) * plane.Stride + x0, value, static_cast<std::size_t>(x1 - x0));
}

int TextWidth(std::string_view text, int scale) {
  // The gap after the last glyph is not counted: 19 glyphs at scale 3 take 19 * 6 * 3 - 3 = 339
  // pixels.
  return text.empty() ? 0 : static_cast<int>(text.size()) * Advance * scale - scale;
}

// Even sizes, so that the box covers whole chroma samples.
int Even(int side) { return (side + 1) & ~1; }

// The band's scale: the corner's, kept smaller where the band's longest text would
// not fit across the picture.
int BandScale(int width, int pictureHeight) {
  // The longest text is 28 * 6 - 1 = 167 dots wide, with two dots of padding on each side 171. A
  // 640 x 480 picture gives min(480 / 144, 640 / 171) = 3; one narrower than 171 gives 0, which
  // the max below raises to 1.
  const int fitting = width / (BandTextGlyphs * Advance - 1 + 4);
  return std::max(1, std::min(pictureHeight / 144, fitting));
}

}  // namespace

bool GlyphDot(char c, int x, int y) {
  const Glyph* g = GlyphOf(c);
  if (g == nullptr || x < 0 || x >= GlyphWidth || y < 0 || y >= GlyphHeight) return false;
  // The range check above must come first, as y indexes the rows. Column 0 shifts by 4, column 4
  // by 0.
  return (g->Rows[static_cast<std::size_t>(y)] >> (GlyphWidth - 1 - x)) & 1;
}

OverlayBox TimeOverlayBox(int width, int height, std::string_view text) {
  OverlayBox box;
  // Two dots a row at 288 lines, three at 480: large enough to read after
  // compression, small enough to leave the picture to the picture.
  box.Scale = std::max(1, height / 144);
  const int pad = 2 * box.Scale;
  box.TextX = pad;
  box.TextY = pad;
  // At 640 x 480 with 19 glyphs: 2 * 6 + 339 = 351, made even 352. In a small picture the box is
  // cut to the picture and the text may run past it.
  box.Width = std::min(width, Even(2 * pad + TextWidth(text, box.Scale)));
  box.Height = std::min(height, Even(2 * pad + GlyphHeight * box.Scale));
  return box;
}

int TimeBandHeight(int width, int pictureHeight) {
  const int scale = BandScale(width, pictureHeight);
  // Takes no text, so the height cannot change between frames. Scale 3 gives 33 rows, made 34.
  return Even(4 * scale + GlyphHeight * scale);
}

std::string DrawnTimeText(std::string_view stamp, std::int32_t frame, TimePlace place) {
  std::string text(stamp);
  std::replace(text.begin(), text.end(), '/', '-');
  if (place == TimePlace::Below) text += " #" + std::to_string(frame);
  return text;
}

OverlayBox TimeBox(int width, int pictureHeight, TimePlace place, std::string_view text) {
  if (place == TimePlace::Below) {
    OverlayBox band;
    band.Scale = BandScale(width, pictureHeight);
    band.Y = pictureHeight;
    band.Width = width;
    band.Height = TimeBandHeight(width, pictureHeight);
    band.TextX = 2 * band.Scale;
    band.TextY = band.Y + (band.Height - GlyphHeight * band.Scale) / 2;
    return band;
  }
  OverlayBox box = TimeOverlayBox(width, pictureHeight, text);
  if (place == TimePlace::BottomRight) {
    // Rounded down to even, so that the box starts on a whole chroma sample and never moves past
    // the right edge.
    box.X = std::max(0, width - box.Width) & ~1;
    box.Y = std::max(0, pictureHeight - box.Height) & ~1;
    box.Width = std::min(box.Width, width - box.X);
    box.Height = std::min(box.Height, pictureHeight - box.Y);
    // TimeOverlayBox placed the text for a box at 0, 0, so it moves along with the box.
    box.TextX += box.X;
    box.TextY += box.Y;
  }
  return box;
}

void DrawTimeBox(Plane y, Plane u, Plane v, const OverlayBox& box, std::string_view text) {
  const int right = box.X + box.Width, bottom = box.Y + box.Height;
  // The box goes first, since it overwrites the text's area as well.
  Fill(y, box.X, box.Y, right, bottom, BoxLuma);
  // Neutral chroma keeps the picture's colours from tinting the box. The far edges round up, so an
  // odd last column or row is covered too.
  Fill(u, box.X / 2, box.Y / 2, (right + 1) / 2, (bottom + 1) / 2, NeutralChroma);
  Fill(v, box.X / 2, box.Y / 2, (right + 1) / 2, (bottom + 1) / 2, NeutralChroma);
  const int s = box.Scale;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int left = box.TextX + static_cast<int>(i) * Advance * s;
    for (int row = 0; row < GlyphHeight; ++row) {
      for (int column = 0; column < GlyphWidth; ++column) {
        if (!GlyphDot(text[i], column, row)) continue;
        const int x0 = left + column * s, y0 = box.TextY + row * s;
        // Dots past the box's clipped edge stay undrawn.
        Fill(y, std::min(x0, right), std::min(y0, bottom), std::min(x0 + s, right), std::min(y0 + s, bottom),
             TextLuma);
      }
    }
  }
}

}  // namespace kesto::video
