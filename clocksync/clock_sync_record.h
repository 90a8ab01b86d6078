// The clock file the recorder reads from the root of its card: "T:", the
// date and time to the minute, ":T;" and a zero byte.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "os/result.h"

namespace kesto::clocksync {

inline constexpr const char* ClockFileName = "timesync.bin";

struct LocalDateTime {
  int Year = 2000;  // e.g. 2011
  int Month = 1;    // 1..12
  int Day = 1;      // 1..31
  int Hour = 0;
  int Minute = 0;
  int Second = 0;  // not written: the recorder takes minutes only
};

struct ClockSyncRecord {
  std::array<std::uint8_t, 11> Bytes{};

  static ClockSyncRecord From(const LocalDateTime& when);
};

// Writes the record over the start of path and flushes it to the card. Fails,
// saying why, when the file could not be opened, written, flushed or closed.
os::Status WriteClockFile(const std::string& path, const ClockSyncRecord& record);

}  // namespace kesto::clocksync
