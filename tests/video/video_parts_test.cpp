// The video module's parts that need no libav: the drawn time and the video's size.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "video/time_overlay.h"
#include "video/video_size.h"

namespace kesto::video {
namespace {

// The drawn time at the sizes clips come in, and at sizes too small for
// it, in each place: the box stays inside the video (the band below the
// picture, in the corners within it), dark where no dot is lit, and
// nothing outside it is touched.
TEST(TimeOverlay, DrawsLightDotsOnADarkBoxWithinTheVideo) {
  for (const TimePlace place : {TimePlace::Below, TimePlace::TopLeft, TimePlace::BottomRight}) {
    const std::string text = DrawnTimeText("2024/12/31 23:40:05", 524287, place);
    for (const auto& [width, height] : {std::pair{352, 288}, std::pair{640, 480}, std::pair{40, 10}, std::pair{2, 2}}) {
      SCOPED_TRACE(std::string(TimePlaceText(place)) + " " + std::to_string(width) + "x" + std::to_string(height));
      const int band = place == TimePlace::Below ? TimeBandHeight(width, height) : 0;
      const int rows = height + band;
      // A margin of sentinels around each plane shows any write outside it.
      const int stride = width + 8, chromaStride = (width + 1) / 2 + 8;
      std::vector<std::uint8_t> y(static_cast<std::size_t>(stride * (rows + 1)), 77);
      std::vector<std::uint8_t> u(static_cast<std::size_t>(chromaStride * ((rows + 1) / 2 + 1)), 77);
      std::vector<std::uint8_t> v = u;
      const OverlayBox box = TimeBox(width, height, place, text);
      DrawTimeBox({y.data(), stride}, {u.data(), chromaStride}, {v.data(), chromaStride}, box, text);
      EXPECT_EQ(box.X % 2, 0);
      EXPECT_EQ(box.Y % 2, 0);
      EXPECT_LE(box.X + box.Width, width);
      EXPECT_LE(box.Y + box.Height, rows);
      if (place == TimePlace::Below) {
        EXPECT_EQ(std::tuple(box.X, box.Y, box.Width, box.Height), std::tuple(0, height, width, band));
      }
      for (int row = 0; row <= rows; ++row) {
        for (int column = 0; column < stride; ++column) {
          const std::uint8_t value = y[static_cast<std::size_t>(row * stride + column)];
          if (row < box.Y || row >= box.Y + box.Height || column < box.X || column >= box.X + box.Width) {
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
  }
  EXPECT_EQ(TimeOverlayBox(352, 288, "x").Scale, 2);
  EXPECT_EQ(TimeOverlayBox(640, 480, "x").Scale, 3);
}

// The band holds the date and time and the frame number, whole across the
// recorder's pictures, at one height whatever the number; the corners the
// time alone.
TEST(TimeOverlay, TheBandHoldsTheTimeAndTheFrameNumberWhole) {
  EXPECT_EQ(DrawnTimeText("2024/12/31 23:40:05", 1234, TimePlace::Below), "2024-12-31 23:40:05 #1234");
  EXPECT_EQ(DrawnTimeText("2024/12/31 23:40:05", 1234, TimePlace::TopLeft), "2024-12-31 23:40:05");
  EXPECT_EQ(DrawnTimeText("2024/12/31 23:40:05", 1234, TimePlace::BottomRight), "2024-12-31 23:40:05");
  for (const auto& [width, height, band] : {std::tuple{352, 288, 22}, std::tuple{176, 144, 12}, std::tuple{640, 480, 34}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    EXPECT_EQ(TimeBandHeight(width, height), band);
    // The highest frame number a recording has: four files of 131072 slots.
    const std::string longest = DrawnTimeText("2024/12/31 23:40:05", 4 * 131072 - 1, TimePlace::Below);
    const OverlayBox box = TimeBox(width, height, TimePlace::Below, longest);
    EXPECT_LE(box.TextX + static_cast<int>(longest.size()) * 6 * box.Scale - box.Scale, width);
    EXPECT_GE(box.TextY, height);
    EXPECT_LE(box.TextY + 7 * box.Scale, height + band);
  }
  // In the bottom-right corner the box ends at the picture's corner.
  const OverlayBox corner = TimeBox(352, 288, TimePlace::BottomRight, "2024-12-31 23:40:05");
  EXPECT_EQ(corner.X + corner.Width, 352);
  EXPECT_EQ(corner.Y + corner.Height, 288);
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
