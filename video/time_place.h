// Where an H.264 export draws each frame's time: in a band added below the
// picture, so that it covers nothing of it, or inside the picture in its
// top-left or bottom-right corner. The names are kesto-tag's --time-at.
#pragma once

#include <optional>
#include <string_view>

namespace kesto::video {

enum class TimePlace { Below, TopLeft, BottomRight };

struct TimePlaceName {
  TimePlace Place;
  std::string_view Name;
};

inline constexpr TimePlaceName TimePlaceNames[] = {
    {TimePlace::Below, "below"}, {TimePlace::TopLeft, "top-left"}, {TimePlace::BottomRight, "bottom-right"}};

inline std::optional<TimePlace> ParseTimePlace(std::string_view name) {
  for (const TimePlaceName& n : TimePlaceNames) {
    if (n.Name == name) return n.Place;
  }
  return std::nullopt;
}

inline std::string_view TimePlaceText(TimePlace place) {
  for (const TimePlaceName& n : TimePlaceNames) {
    if (n.Place == place) return n.Name;
  }
  return {};
}

}  // namespace kesto::video
