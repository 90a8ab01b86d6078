// What the event list shows of the open recording: one row for each
// activity event, bookmark, stretch of damaged frames and break of the
// recording, in the order they were recorded.
#pragma once

#include <cstdint>
#include <string>

namespace kesto::player {

struct EventListRow {
  enum Kind { Activity, Bookmark, Damaged, Break };
  Kind What = Activity;
  std::int32_t Frame = 0;  // where a double-click goes: the first frame of it
  std::string When;        // the frame's stamp, "2024/12/31 23:40:05", or "" when it has none
  std::string Detail;      // a bookmark's note, an event's length and peak ...
};

// The kind's name as the list shows it.
const char* KindText(EventListRow::Kind kind);

}  // namespace kesto::player
