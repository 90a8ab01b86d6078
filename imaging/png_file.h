// A picture as PNG bytes, through libpng: lossless, so a saved view holds
// exactly the pixels it was made of.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/rgb_image.h"
#include "os/result.h"

namespace kesto::imaging {

// The PNG file of picture (8-bit RGB, no interlacing); fails, with
// libpng's reason, only when libpng does (no memory, an empty picture).
os::Result<std::vector<std::uint8_t>> EncodePng(const RgbImage& picture);

}  // namespace kesto::imaging
