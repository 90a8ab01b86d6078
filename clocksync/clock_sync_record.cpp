#include "clocksync/clock_sync_record.h"

#include "os/file.h"

namespace kesto::clocksync {

ClockSyncRecord ClockSyncRecord::From(const LocalDateTime& when) {
  ClockSyncRecord record;
  record.Bytes = {'T', ':', 0, 0, 0, 0, 0, ':', 'T', ';', 0};
  record.Bytes[2] = static_cast<std::uint8_t>(when.Year - 2000);  // modulo 256
  record.Bytes[3] = static_cast<std::uint8_t>(when.Month);
  record.Bytes[4] = static_cast<std::uint8_t>(when.Day);
  record.Bytes[5] = static_cast<std::uint8_t>(when.Hour);
  record.Bytes[6] = static_cast<std::uint8_t>(when.Minute);
  return record;
}

os::Status WriteClockFile(const std::string& path, const ClockSyncRecord& record) {
  // The user takes the card out right after the confirmation, so the bytes
  // must be on it, not in a cache, before we say so.
  return os::OverwriteStartDurably(path, record.Bytes.data(), record.Bytes.size());
}

}  // namespace kesto::clocksync
