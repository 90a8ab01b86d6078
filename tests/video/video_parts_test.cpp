// The video module's parts that need no libav: the drawn time and the video's size.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "video/time_overlay.h"
#include "video/video_size.h"

namespace kesto::video {
namespace {

// The drawn time at the sizes clips come in, and at sizes too small for
// it: the box stays inside the picture, dark where no dot is lit.
TEST(TimeOverlay, DrawsLightDotsOnADarkBoxWithinThePicture) {
  const std::string text = "2024/12/31 23:40:05";
  for (const auto& [width, height] : {std::pair{352, 288}, std::pair{640, 480}, std::pair{40, 10}, std::pair{2, 2}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    // A margin of sentinels around each plane shows any write outside it.
    const int stride = width + 8, chromaStride = (width + 1) / 2 + 8;
    std::vector<std::uint8_t> y(static_cast<std::size_t>(stride * (height + 1)), 77);
    std::vector<std::uint8_t> u(static_cast<std::size_t>(chromaStride * ((height + 1) / 2 + 1)), 77);
    std::vector<std::uint8_t> v = u;
    DrawTimeOverlay({y.data(), stride}, {u.data(), chromaStride}, {v.data(), chromaStride}, width, height, text);
    const OverlayBox box = TimeOverlayBox(width, height, text);
    EXPECT_LE(box.Width, width);
    EXPECT_LE(box.Height, height);
    for (int row = 0; row <= height; ++row) {
      for (int column = 0; column < stride; ++column) {
        const std::uint8_t value = y[static_cast<std::size_t>(row * stride + column)];
        if (row >= box.Height || column >= box.Width) {
          ASSERT_EQ(value, 77) << column << "," << row;
          continue;
        }
        const int dotX = (column - box.TextX) / box.Scale, dotY = (row - box.TextY) / box.Scale;
        const int glyph = dotX / 6;
        const bool lit = column >= box.TextX && row >= box.TextY && glyph < static_cast<int>(text.size()) &&
                         GlyphDot(text[static_cast<std::size_t>(glyph)], dotX % 6, dotY);
        ASSERT_EQ(value, lit ? 235 : 16) << column << "," << row;
      }
    }
    EXPECT_EQ(u[static_cast<std::size_t>(chromaStride - 1)], 77);
    EXPECT_EQ(v.back(), 77);
  }
  EXPECT_EQ(TimeOverlayBox(352, 288, "x").Scale, 2);
  EXPECT_EQ(TimeOverlayBox(640, 480, "x").Scale, 3);
}

// The video's size from its first picture, and where others go in it.
TEST(VideoSize, FirstPictureSetsItWithinBounds) {
  const struct {
    PictureSize First;
    bool Reencoded;
    std::optional<PictureSize> Video;
  } cases[] = {
      {{320, 240}, true, PictureSize{320, 240}},   {{353, 289}, true, PictureSize{352, 288}},
      {{8192, 8192}, true, PictureSize{4096, 4096}}, {{8192, 2048}, true, PictureSize{4096, 1024}},
      {{15, 240}, true, std::nullopt},             {{2, 2}, false, std::nullopt},
      {{8192, 8192}, false, std::nullopt},         {{4096, 16}, false, PictureSize{4096, 16}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.First.Width) + "x" + std::to_string(c.First.Height));
    const auto video = VideoSizeFor(c.First, c.Reencoded);
    ASSERT_EQ(video.Ok(), c.Video.has_value()) << video.Error();
    if (c.Video) {
      EXPECT_EQ(video->Width, c.Video->Width);
      EXPECT_EQ(video->Height, c.Video->Height);
    }
  }
  const struct {
    PictureSize Picture, Video;
    Placement Place;
  } fits[] = {
      {{640, 480}, {320, 240}, {0, 0, 320, 240}},
      {{640, 360}, {320, 240}, {0, 30, 320, 180}},
      {{240, 320}, {320, 240}, {70, 0, 180, 240}},
      {{1, 65535}, {320, 240}, {158, 0, 2, 240}},  // centred on an even column
  };
  for (const auto& f : fits) {
    const Placement p = FitInto(f.Picture, f.Video);
    EXPECT_EQ(std::tie(p.X, p.Y, p.Width, p.Height), std::tie(f.Place.X, f.Place.Y, f.Place.Width, f.Place.Height))
        << f.Picture.Width << "x" << f.Picture.Height;
  }
}

}  // namespace
}  // namespace kesto::video
