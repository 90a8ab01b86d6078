/*
 * Tells why a frame's picture cannot be shown by loading it and drawing it into a buffer the
 * object keeps between calls, and puts the decoder's message code into words.
 */
#include "jobs/picture_check.h"

#include <algorithm>

#include <jpeglib.h>

namespace kesto::jobs {
namespace {

// libjpeg's text for one of its message codes, its printf arguments left
// out: "Unsupported JPEG data precision".
std::string DecoderMessage(int code) {
  jpeg_error_mgr errors{};
  jpeg_std_error(&errors);
  // The range is tested first, so a code outside the table never indexes it.
  if (code <= 0 || code > errors.last_jpeg_message || errors.jpeg_message_table[code] == nullptr) {
    return "libjpeg message " + std::to_string(code);
  }
  std::string text = errors.jpeg_message_table[code];
  // Without a '%' find gives npos, the largest value, so min keeps the whole text.
  text.resize(std::min(text.size(), text.find('%')));
  // Goes before the trim: "marker type 0x%02x" is by now "marker type 0x", and loses "0x" here,
  // then the space below.
  if (text.ends_with("0x")) text.resize(text.size() - 2);
  while (!text.empty() && (text.back() == ' ' || text.back() == ':' || text.back() == '=')) text.pop_back();
  return text;
}

}  // namespace

PictureCheck::PictureCheck()
    : target_(static_cast<std::size_t>(Width) * Height * platform::BytesPerPixel(platform::PixelLayout::Rgb32)) {}

std::optional<std::string> PictureCheck::Problem(std::span<const std::uint8_t> jpeg) {
  if (!picture_.LoadBytes(jpeg.data(), jpeg.size())) return "its picture cannot be loaded: no usable JPEG header";
  const platform::RgbView view{target_.data(), Width, Height,
                               Width * platform::BytesPerPixel(platform::PixelLayout::Rgb32),
                               platform::PixelLayout::Rgb32};
  const platform::DrawResult drawn = picture_.Draw(view);
  if (drawn.ok) return std::nullopt;
  if (drawn.errorCode != 0) return "its picture cannot be drawn: " + DecoderMessage(drawn.errorCode);
  return "its picture cannot be drawn";
}

}  // namespace kesto::jobs
