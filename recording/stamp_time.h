// Frame stamps as calendar date-times, so that frames can be compared, and
// the "YYYY-MM-DD HH:MM:SS" texts that times are given and shown in.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "recording/slot.h"

namespace kesto::recording {

using StampTime = std::chrono::sys_seconds;

// The moment a header's stamp names (year 2000 + Year), or nothing when the
// bytes name no real date-time: month 13, 31 April, hour 24, second 60 ...
std::optional<StampTime> CalendarTime(const SlotHeader& header);

// The stamp as "YYYY-MM-DD HH:MM:SS", every byte written as it comes, so an
// impossible stamp shows what the recorder wrote ("2010-13-01 09:05:30").
std::string StampText(const SlotHeader& header);

// A moment as "YYYY-MM-DD HH:MM:SS", for people.
std::string TimeText(StampTime time);

// A moment as ISO 8601 local time without an offset, "YYYY-MM-DDTHH:MM:SS",
// for programs: the stamps name the recorder's wall clock, no time zone.
std::string IsoTimeText(StampTime time);

// Reads a real date-time given as its fourteen digits in order, with or
// without marks between the fields: "-" or "/" within the date (the window's
// date form), " " or "T" between date and time, ":" within the time. So
// "2024-12-31 23:59:59", "2024/12/31T23:59:59", "20241231 235959" and
// "20241231235959" are the same moment. Between two fields stands one mark
// at most; the date keeps one mark throughout or none, and so does the time.
std::optional<StampTime> ParseTimeText(std::string_view text);

// A time of day given alone, "HH:MM:SS" or "HH:MM", the hour in one digit or
// two ("9:05"): the second after midnight it starts at, and how long it
// names, a second or the whole minute.
struct TimeOfDay {
  std::chrono::seconds Start{0};
  std::chrono::seconds Length{1};

  bool operator==(const TimeOfDay&) const = default;
};
std::optional<TimeOfDay> ParseTimeOfDayText(std::string_view text);

// A stamp read as this computer's local time: the same moment in UTC, and
// the offset from UTC that applied there (seconds east). The recorder's
// clock is set from the computer's through the clock file, so its stamps
// are the computer's local time. None when the C library cannot place it.
struct LocalReading {
  StampTime Utc;
  std::int64_t OffsetSeconds = 0;
};
std::optional<LocalReading> ReadAsLocalTime(StampTime stamp);

// An offset from UTC as "+09:00", "-03:30", "+00:00".
std::string UtcOffsetText(std::int64_t seconds);

// A length of time for people: "0 s", "42 s", "3 min 05 s", "2 h 00 min 07 s",
// "3 d 01 h 00 min 00 s"; negative lengths get a leading "-".
std::string DurationText(std::int64_t seconds);

}  // namespace kesto::recording
