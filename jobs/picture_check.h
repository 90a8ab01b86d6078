// Whether the window can show a frame's picture: its JPEG bytes loaded and
// drawn with the window's own decoder into a target of the window's
// picture size, as the frame display does. One per thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/jpeg_picture.h"

namespace kesto::jobs {

class PictureCheck {
 public:
  // The window's picture area and pixel format.
  static constexpr int Width = 352;
  static constexpr int Height = 288;

  PictureCheck();

  // Nothing when the picture draws in full; else why the window cannot
  // show it ("its picture cannot be drawn: Unsupported JPEG data precision").
  std::optional<std::string> Problem(std::span<const std::uint8_t> jpeg);

 private:
  platform::JpegPicture picture_;
  std::vector<std::uint8_t> target_;
};

}  // namespace kesto::jobs
