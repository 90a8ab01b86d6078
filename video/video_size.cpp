/*
 * Works out, in whole numbers, how large a video is and where a picture lies in it. Sizing a
 * re-encoded video uses the same fitting as placing a later picture, but keeps just the resulting
 * sides and ignores the offsets.
 */
#include "video/video_size.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace kesto::video {
namespace {

std::string SizeText(PictureSize size) { return std::to_string(size.Width) + "x" + std::to_string(size.Height); }

// Rounds an odd side down: 5 gives 4, while 1, 0 and negative values give 2.
int EvenAtLeastTwo(std::int64_t side) { return static_cast<int>(std::max<std::int64_t>(2, side & ~std::int64_t{1})); }

}  // namespace

os::Result<PictureSize> VideoSizeFor(PictureSize first, bool reencoded) {
  if (first.Width < SmallestVideoSide || first.Height < SmallestVideoSide) {
    return os::Failure{"its picture, " + SizeText(first) + ", is too small to start the video (under " +
                             std::to_string(SmallestVideoSide) + " pixels a side)"};
  }
  if (!reencoded) {
    if (first.Width > LargestVideoSide || first.Height > LargestVideoSide) {
      return os::Failure{"its picture, " + SizeText(first) + ", is larger than " +
                               std::to_string(LargestVideoSide) + " pixels a side"};
    }
    return first;
  }
  // Bounds no larger than the picture keep it from being enlarged: 5000 x 3000 is fitted into 4096
  // x 3000 and gives 4096 x 2458.
  const Placement fitted = FitInto(first, {std::min(first.Width, LargestVideoSide), std::min(first.Height, LargestVideoSide)});
  return PictureSize{fitted.Width, fitted.Height};
}

Placement FitInto(PictureSize picture, PictureSize video) {
  const std::int64_t w = picture.Width, h = picture.Height, vw = video.Width, vh = video.Height;
  if (w <= 0 || h <= 0 || vw <= 0 || vh <= 0) return {0, 0, EvenAtLeastTwo(vw), EvenAtLeastTwo(vh)};
  // Scaled by the smaller of vw / w and vh / h, compared without rounding.
  std::int64_t width = vw, height = vh;
  // A picture relatively wider than the video keeps the full width: 640 x 480 in 704 x 576 becomes
  // 704 x 528, at Y 24.
  if (w * vh > h * vw) {
    height = (h * vw + w / 2) / w;
  } else if (w * vh < h * vw) {
    width = (w * vh + h / 2) / h;
  }
  Placement place;
  place.Width = EvenAtLeastTwo(std::min(width, vw));
  place.Height = EvenAtLeastTwo(std::min(height, vh));
  // Halving and then rounding down can leave unequal margins: 6 spare pixels put 2 before the
  // picture and 4 after it.
  place.X = static_cast<int>(std::max<std::int64_t>(0, (vw - place.Width) / 2) & ~std::int64_t{1});
  place.Y = static_cast<int>(std::max<std::int64_t>(0, (vh - place.Height) / 2) & ~std::int64_t{1});
  return place;
}

}  // namespace kesto::video
