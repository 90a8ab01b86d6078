/*
 * Turns a header's date fields into moments that can be compared, writes moments as text and reads
 * typed text back. MakeTime is the gate for both header stamps and full date-times: fields that
 * name no real date or time give nothing. The texts are written and read with no time zone
 * applied; only ReadAsLocalTime brings in the computer's zone.
 */
#include "recording/stamp_time.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace kesto::recording {
namespace {

// Does not check bounds: the caller makes sure that at + count lies within text. After a false
// return, value holds only the digits before the bad character.
bool ReadDigits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

std::optional<StampTime> MakeTime(int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                                  unsigned second) {
  using namespace std::chrono;
  const year_month_day date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
  // Checked before the conversion to sys_days, which would carry 31 April over into 1 May. The
  // check knows leap years: 29 February passes for 2024 and fails for 2023.
  if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return sys_days{date} + hours{hour} + minutes{minute} + seconds{second};
}

}  // namespace

std::optional<StampTime> CalendarTime(const SlotHeader& h) {
  return MakeTime(2000 + h.Year, h.Month, h.Day, h.Hour, h.Minute, h.Second);
}

std::string StampText(const SlotHeader& h) {
  return std::to_string(2000 + h.Year) + "-" + TwoDigits(h.Month) + "-" + TwoDigits(h.Day) + " " +
         TwoDigits(h.Hour) + ":" + TwoDigits(h.Minute) + ":" + TwoDigits(h.Second);
}

namespace {

std::string FormattedTime(StampTime time, char between) {
  using namespace std::chrono;
  // floor goes to the earlier day, where a plain cast rounds towards zero: a moment before 1970
  // would get the next day and a negative time of day.
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u%c%02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), between,
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

}  // namespace

std::string TimeText(StampTime time) { return FormattedTime(time, ' '); }

std::string IsoTimeText(StampTime time) { return FormattedTime(time, 'T'); }

namespace {

// The fields of a time in order, their widths, and the marks that may stand
// before each: none before the year.
constexpr std::size_t FieldWidths[] = {4, 2, 2, 2, 2, 2};
constexpr std::string_view MarksBefore[] = {"", "-/", "-/", " T", ":", ":"};

}  // namespace

std::optional<StampTime> ParseTimeText(std::string_view text) {
  int fields[6] = {};
  char marks[6] = {};
  std::size_t at = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    // An absent mark leaves marks[i] at zero, so two absent marks compare equal below. A character
    // not allowed here is not consumed, and reading the field then fails on it.
    if (at < text.size() && MarksBefore[i].find(text[at]) != std::string_view::npos) marks[i] = text[at++];
    // at never passes the end of text, so the unsigned subtraction cannot wrap; the length test
    // has to stand before ReadDigits.
    if (text.size() - at < FieldWidths[i] || !ReadDigits(text, at, FieldWidths[i], fields[i])) return std::nullopt;
    at += FieldWidths[i];
  }
  // One mark throughout the date and one throughout the time, or none:
  // "2024/12-31" and "2024-1231" are no way of writing a date.
  if (at != text.size() || marks[1] != marks[2] || marks[4] != marks[5]) return std::nullopt;
  return MakeTime(fields[0], static_cast<unsigned>(fields[1]), static_cast<unsigned>(fields[2]),
                  static_cast<unsigned>(fields[3]), static_cast<unsigned>(fields[4]),
                  static_cast<unsigned>(fields[5]));
}

std::optional<TimeOfDay> ParseTimeOfDayText(std::string_view text) {
  const std::size_t colon = text.find(':');
  // Without a colon, find gives npos, which is refused here too, so the sums with colon below stay
  // small.
  if (colon != 1 && colon != 2) return std::nullopt;
  int hour = 0, minute = 0, second = 0;
  if (!ReadDigits(text, 0, colon, hour) || text.size() < colon + 3 || !ReadDigits(text, colon + 1, 2, minute)) {
    return std::nullopt;
  }
  std::size_t at = colon + 3;
  const bool seconds = at < text.size();
  if (seconds && (text[at] != ':' || text.size() != at + 3 || !ReadDigits(text, at + 1, 2, second))) {
    return std::nullopt;
  }
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  using namespace std::chrono;
  // "9:05" gives Start 32,700 s and Length 60 s; "9:05:00" has the same Start but Length 1 s.
  return TimeOfDay{hours{hour} + minutes{minute} + std::chrono::seconds{second},
                   std::chrono::seconds{seconds ? 1 : 60}};
}

std::optional<LocalReading> ReadAsLocalTime(StampTime stamp) {
  using namespace std::chrono;
  const sys_days day = floor<days>(stamp);
  const year_month_day date{day};
  const hh_mm_ss clock{stamp - day};
  std::tm fields{};
  fields.tm_year = static_cast<int>(date.year()) - 1900;
  fields.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  fields.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  fields.tm_hour = static_cast<int>(clock.hours().count());
  fields.tm_min = static_cast<int>(clock.minutes().count());
  fields.tm_sec = static_cast<int>(clock.seconds().count());
  fields.tm_isdst = -1;  // whatever the zone's rules say for that day
  errno = 0;
  const std::time_t utc = std::mktime(&fields);
  // -1 is also the true answer for the last second before 1970 in UTC, so errno, cleared before
  // the call, tells failure from that moment.
  if (utc == static_cast<std::time_t>(-1) && errno != 0) return std::nullopt;
  const StampTime moment{seconds{utc}};
  // stamp counts the wall clock as if it were UTC, so the difference is the offset: a stamp of
  // 12:00 placed at 03:00 UTC gives 32,400 s, nine hours east.
  return LocalReading{moment, (stamp - moment).count()};
}

std::string UtcOffsetText(std::int64_t seconds) {
  // The sign is taken off first so that both parts divide as positive numbers: -12,600 gives 3
  // hours and 210 % 60 = 30 minutes, "-03:30".
  const std::int64_t magnitude = seconds < 0 ? -seconds : seconds;
  return std::string(seconds < 0 ? "-" : "+") + TwoDigits(static_cast<unsigned>(magnitude / 3600)) + ":" +
         TwoDigits(static_cast<unsigned>(magnitude / 60 % 60));
}

std::string DurationText(std::int64_t seconds) {
  if (seconds < 0) {
    std::string text = DurationText(-seconds);
    text.insert(text.begin(), '-');
    return text;
  }
  // Days are not wrapped, the smaller units are: 3,723 s gives h = 1, m = 62 % 60 = 2 and s = 3,
  // shown as "1 h 02 min 03 s".
  const std::int64_t d = seconds / 86400, h = seconds / 3600 % 24, m = seconds / 60 % 60, s = seconds % 60;
  auto two = [](std::int64_t v) { return TwoDigits(static_cast<unsigned>(v)); };
  if (d > 0) return std::to_string(d) + " d " + two(h) + " h " + two(m) + " min " + two(s) + " s";
  if (h > 0) return std::to_string(h) + " h " + two(m) + " min " + two(s) + " s";
  if (m > 0) return std::to_string(m) + " min " + two(s) + " s";
  return std::to_string(s) + " s";
}

}  // namespace kesto::recording
