/*
 * Draws a numbered scene into an RGB buffer and compresses pixel rows to a JPEG file in memory
 * with libjpeg. Drawing goes through one clipping rectangle fill, so shapes may be placed partly
 * outside the picture. Encoding checks the samples and allocates the row buffer first, then runs
 * the library calls in a function of their own, which converts one row at a time and reports
 * failure by its return value; the caller turns that into an exception.
 */
#include "writer/test_picture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "imaging/jpeg_errors.h"

namespace kesto::writer {
namespace {

// Segments a to g of a seven-segment digit as bits 0 to 6: a top, b top
// right, c bottom right, d bottom, e bottom left, f top left, g middle.
int SegmentsOf(char c) {
  // A character without a pattern gives no segments, so it is drawn as a blank that still takes a
  // digit's width.
  switch (c) {
    case '0': return 0b0111111;
    case '1': return 0b0000110;
    case '2': return 0b1011011;
    case '3': return 0b1001111;
    case '4': return 0b1100110;
    case '5': return 0b1101101;
    case '6': return 0b1111101;
    case '7': return 0b0000111;
    case '8': return 0b1111111;
    case '9': return 0b1101111;
    case '-': return 0b1000000;
    default: return 0;
  }
}

// At least one pixel, so very small digits stay visible. The other measures build on it: a height
// of 72 gives a stroke of 9, a digit width of 45 and a gap of 18.
int Stroke(int digitHeight) { return digitHeight / 8 > 1 ? digitHeight / 8 : 1; }
int DigitWidth(int digitHeight) { return digitHeight / 2 + Stroke(digitHeight); }
int Gap(int digitHeight) { return Stroke(digitHeight) * 2; }
int ColonWidth(int digitHeight) { return Stroke(digitHeight) * 2; }

// The result lies in 0 to modulus - 1 for negative values too, where % alone would keep the sign:
// -5 with modulus 58 gives 53. The modulus must be positive.
int Wrap(std::int64_t value, int modulus) {
  return static_cast<int>(((value % modulus) + modulus) % modulus);
}

// x1 and y1 are exclusive. After clipping, a rectangle wholly outside the picture leaves an empty
// range and draws nothing.
void FillRect(RgbPicture& p, int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g,
              std::uint8_t b) {
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > p.Width) x1 = p.Width;
  if (y1 > p.Height) y1 = p.Height;
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* row = &p.Rgb[static_cast<std::size_t>(y * p.Width) * 3];
    for (int x = x0; x < x1; ++x) {
      row[3 * x] = r;
      row[3 * x + 1] = g;
      row[3 * x + 2] = b;
    }
  }
}

void FillDisc(RgbPicture& p, int cx, int cy, int radius, std::uint8_t r, std::uint8_t g,
              std::uint8_t b) {
  for (int y = cy - radius; y <= cy + radius; ++y) {
    for (int x = cx - radius; x <= cx + radius; ++x) {
      const int dx = x - cx;
      const int dy = y - cy;
      // Pixels are filled one by one through FillRect for its clipping, as a disc may hang over an
      // edge.
      if (dx * dx + dy * dy <= radius * radius) FillRect(p, x, y, x + 1, y + 1, r, g, b);
    }
  }
}

bool IsGray(JpegKind kind) { return kind == JpegKind::Grayscale || kind == JpegKind::GrayscaleProgressive; }

// Components of the file libjpeg is handed for the kind.
int ComponentsOf(JpegKind kind) { return IsGray(kind) ? 1 : kind == JpegKind::CmykAdobe ? 4 : 3; }

// One row of samples as the kind's components: RGB taken as it is, reduced
// to its luminance for gray, or made inverted CMYK with K from the
// brightest channel; samples given as CMYK are taken as they are.
void ConvertRow(const PixelRows& pixels, JpegKind kind, int y, std::uint8_t* out) {
  const std::uint8_t* in = &pixels.Samples[static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels.Width) *
                                           static_cast<std::size_t>(pixels.Channels)];
  const std::size_t width = static_cast<std::size_t>(pixels.Width);
  // Samples that already have the kind's component count need no conversion. Past this branch they
  // are RGB going to gray or CMYK, because EncodeJpeg has rejected other combinations, and so the
  // loop can step by 3.
  if (pixels.Channels == ComponentsOf(kind)) {
    std::memcpy(out, in, width * static_cast<std::size_t>(pixels.Channels));
    return;
  }
  for (std::size_t x = 0; x < width; ++x) {
    const std::uint8_t* p = in + 3 * x;
    if (IsGray(kind)) {
      // The weights add up to 256, so the shift by 8 keeps the result in a byte: white gives 255
      // and pure red 77 * 255 >> 8 = 76.
      out[x] = static_cast<std::uint8_t>((p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8);
    } else {
      out[4 * x] = p[0];
      out[4 * x + 1] = p[1];
      out[4 * x + 2] = p[2];
      out[4 * x + 3] = std::max({p[0], p[1], p[2]});
    }
  }
}

// The libjpeg calls alone, with nothing that needs a destructor between the
// setjmp and the longjmp that an error takes; row is sized by the caller.
bool Compress(const PixelRows& pixels, const JpegEncoding& encoding, std::uint8_t* row, unsigned char** out,
              unsigned long* size, char* message) {
  jpeg_compress_struct info{};
  imaging::JpegErrors errors{};
  // The error handler has to be in place before jpeg_create_compress, which can itself report an
  // error.
  info.err = errors.Install();
  // Returns 0 when first called; an error in a later library call comes back here with another
  // value. The zeroed info lets jpeg_destroy_compress run even if creation had not got far.
  if (setjmp(errors.Jump) != 0) {
    (*info.err->format_message)(reinterpret_cast<j_common_ptr>(&info), message);
    jpeg_destroy_compress(&info);
    return false;
  }
  const JpegKind kind = encoding.Kind;
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, out, size);
  info.image_width = static_cast<JDIMENSION>(pixels.Width);
  info.image_height = static_cast<JDIMENSION>(pixels.Height);
  info.input_components = ComponentsOf(kind);
  // Must be set before jpeg_set_defaults, which picks the file's colour space and sampling from
  // it.
  info.in_color_space = IsGray(kind) ? JCS_GRAYSCALE : kind == JpegKind::CmykAdobe ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&info);
  // The default for CMYK input is to store it untransformed; this selects YCCK and turns on the
  // Adobe marker. It stands before the progression setup, whose scans depend on the components.
  if (kind == JpegKind::CmykAdobe) jpeg_set_colorspace(&info, JCS_YCCK);
  jpeg_set_quality(&info, encoding.Quality, TRUE);
  if (kind == JpegKind::Baseline444) {
    // The defaults sample luminance 2 x 2 against 1 x 1 for the colour components, which is 4:2:0.
    // Lowering luminance to 1 x 1 makes all three equal.
    info.comp_info[0].h_samp_factor = 1;
    info.comp_info[0].v_samp_factor = 1;
  }
  if (kind == JpegKind::Progressive || kind == JpegKind::GrayscaleProgressive) jpeg_simple_progression(&info);
  if (kind == JpegKind::Restarts) info.restart_in_rows = 1;
  if (kind == JpegKind::Arithmetic) info.arith_code = TRUE;
  jpeg_start_compress(&info, TRUE);
  // The library advances next_scanline as it takes rows, so it serves as the loop counter, and the
  // single row buffer can be reused for each line.
  while (info.next_scanline < info.image_height) {
    ConvertRow(pixels, kind, static_cast<int>(info.next_scanline), row);
    JSAMPROW line = row;
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

int SegmentTextWidth(int digitHeight, const char* text) {
  int width = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    // Gaps go only between characters, so empty text has width 0 and "2042" at height 72 takes 4 *
    // 45 + 3 * 18 = 234 pixels.
    if (c != text) width += Gap(digitHeight);
    width += *c == ':' ? ColonWidth(digitHeight) : DigitWidth(digitHeight);
  }
  return width;
}

void DrawSegmentText(RgbPicture& p, int x, int y, int digitHeight, const char* text,
                     std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const int s = Stroke(digitHeight);
  const int w = DigitWidth(digitHeight);
  const int h = digitHeight;
  // Top of the middle bar. The upper and lower side strokes both cover the bar's rows, so the
  // sides of a 0 have no break although its middle segment is off.
  const int mid = (h - s) / 2;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == ':') {
      const int cw = ColonWidth(h);
      FillRect(p, x, y + h / 4, x + cw, y + h / 4 + cw, r, g, b);
      FillRect(p, x, y + 3 * h / 4 - cw, x + cw, y + 3 * h / 4, r, g, b);
      x += cw + Gap(h);
      continue;
    }
    const int segments = SegmentsOf(*c);
    if (segments & 0b0000001) FillRect(p, x, y, x + w, y + s, r, g, b);                      // a
    if (segments & 0b0000010) FillRect(p, x + w - s, y, x + w, y + mid + s, r, g, b);        // b
    if (segments & 0b0000100) FillRect(p, x + w - s, y + mid, x + w, y + h, r, g, b);        // c
    if (segments & 0b0001000) FillRect(p, x, y + h - s, x + w, y + h, r, g, b);              // d
    if (segments & 0b0010000) FillRect(p, x, y + mid, x + s, y + h, r, g, b);                // e
    if (segments & 0b0100000) FillRect(p, x, y, x + s, y + mid + s, r, g, b);                // f
    if (segments & 0b1000000) FillRect(p, x, y + mid, x + w, y + mid + s, r, g, b);          // g
    x += w + Gap(h);
  }
}

RgbPicture DrawScene(int width, int height, std::int64_t frameNumber) {
  // The minimum also keeps the sizes derived below above zero; a post spacing of 0 would divide by
  // zero in Wrap and never advance the fence loop.
  if (width < 64 || height < 48) throw std::invalid_argument("picture smaller than 64 x 48");
  RgbPicture p;
  p.Width = width;
  p.Height = height;
  p.Rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);

  // Sky fading towards the horizon, ground below it.
  const int horizon = height * 2 / 3;
  for (int y = 0; y < horizon; ++y) {
    // Runs from 120 at the top to just under 220 at the horizon, so it fits a byte.
    const auto shade = static_cast<std::uint8_t>(120 + 100 * y / horizon);
    FillRect(p, 0, y, width, y + 1, static_cast<std::uint8_t>(shade / 2), shade, 235);
  }
  FillRect(p, 0, horizon, width, height, 70, 140, 60);

  // Fence posts drifting slowly, a sun crossing the sky, a car driving the
  // other way along the ground: something moves in every part of the frame.
  const int spacing = width / 6;
  // Starts at or left of the edge, so a post leaving on the left stays drawn until it is gone. At
  // width 352 the spacing is 58 and the pattern repeats every 58 frames.
  for (int x = -Wrap(frameNumber, spacing); x < width; x += spacing) {
    FillRect(p, x, horizon - height / 12, x + width / 80 + 1, horizon + height / 24, 110, 80, 50);
  }
  const int radius = height / 12;
  // The extra two radii let the sun slide in and out at the edges instead of jumping: at 352 x 288
  // its centre runs from -24 to 375.
  const int sunX = Wrap(frameNumber * 3, width + 2 * radius) - radius;
  FillDisc(p, sunX, height * 11 / 20, radius, 250, 220, 80);
  const int carW = width / 6;
  const int carH = height / 12;
  // Goes from the right edge leftwards, 5 pixels a frame, until the car has left the picture, then
  // starts again.
  const int carX = width - Wrap(frameNumber * 5, width + carW);
  const int carY = horizon + (height - horizon) / 2;
  FillRect(p, carX, carY - carH, carX + carW, carY, 200, 40, 40);
  FillRect(p, carX + carW / 5, carY - carH * 3 / 2, carX + carW * 4 / 5, carY - carH, 200, 40, 40);
  FillDisc(p, carX + carW / 5, carY, carH / 3, 30, 30, 30);
  FillDisc(p, carX + carW * 4 / 5, carY, carH / 3, 30, 30, 30);

  // The frame number, large and white on a dark panel.
  const std::string number = std::to_string(frameNumber);
  const int digitHeight = height / 4;
  const int margin = digitHeight / 6;
  const int textWidth = SegmentTextWidth(digitHeight, number.c_str());
  // Drawn after the scene so that nothing covers the number. The panel leaves one margin around
  // the text: "2042" at 352 x 288 gives a panel from x = 12 to 270.
  FillRect(p, margin, margin, 3 * margin + textWidth, 3 * margin + digitHeight, 20, 20, 30);
  DrawSegmentText(p, 2 * margin, 2 * margin, digitHeight, number.c_str(), 255, 255, 255);
  return p;
}

// The result only views the picture's bytes, so the picture must outlive it and its buffer must
// not be resized meanwhile.
PixelRows RowsOf(const RgbPicture& picture) { return {picture.Width, picture.Height, 3, picture.Rgb}; }

std::vector<std::uint8_t> EncodeJpeg(const PixelRows& pixels, const JpegEncoding& encoding) {
  // Sizes of zero or less are refused first, as a negative one would turn into a huge number in
  // the casts that follow.
  if (pixels.Width <= 0 || pixels.Height <= 0 ||
      pixels.Samples.size() != static_cast<std::size_t>(pixels.Width) * static_cast<std::size_t>(pixels.Height) *
                                   static_cast<std::size_t>(pixels.Channels)) {
    throw std::invalid_argument("picture size does not match its pixels");
  }
  const int components = ComponentsOf(encoding.Kind);
  if (pixels.Channels != 3 && pixels.Channels != components) {
    throw std::invalid_argument("samples of " + std::to_string(pixels.Channels) + " channels do not suit this kind");
  }
  // Allocated here because a longjmp out of Compress must not skip a vector's destructor.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(pixels.Width) * static_cast<std::size_t>(components));
  // A null pointer and zero size make jpeg_mem_dest allocate the output itself; both hold the
  // finished file once compression ends.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  char message[JMSG_LENGTH_MAX] = {};
  const bool ok = Compress(pixels, encoding, row.data(), &out, &size, message);
  std::vector<std::uint8_t> bytes;
  if (ok) bytes.assign(out, out + size);
  std::free(out);
  if (!ok) throw std::runtime_error(std::string("JPEG encoding failed: ") + message);
  return bytes;
}

std::vector<std::uint8_t> EncodeJpeg(const RgbPicture& picture, int quality) {
  return EncodeJpeg(RowsOf(picture), {JpegKind::Baseline420, quality});
}

}  // namespace kesto::writer
