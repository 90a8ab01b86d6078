/*
 * Builds the cue by appending to the stamp, each optional note led by two spaces; durations are
 * split greedily from days down to seconds.
 */
#include "jobs/time_cue.h"

namespace kesto::jobs {

std::string ChineseDurationText(std::int64_t seconds) {
  const struct {
    std::int64_t Seconds;
    const char* Name;
  } units[] = {{86400, "天"}, {3600, "小时"}, {60, "分"}, {1, "秒"}};
  std::string text;
  for (const auto& unit : units) {
    // 3725 seconds give 0 days, 1 hour with 125 left, 2 minutes with 5 left, then 5 seconds: "1 小时
    // 2 分 5 秒".
    const std::int64_t count = seconds / unit.Seconds;
    seconds %= unit.Seconds;
    if (count == 0) continue;
    if (!text.empty()) text += ' ';
    text += std::to_string(count) + " " + unit.Name;
  }
  return text.empty() ? "0 秒" : text;
}

std::string TimeCue(std::string_view stamp, std::int32_t frame, bool incomplete, std::int64_t closedUpSeconds) {
  std::string cue(stamp);
  cue += "  #" + std::to_string(frame);
  if (incomplete) cue += "  不完整";
  if (closedUpSeconds > 0) cue += "  跳过 " + ChineseDurationText(closedUpSeconds);
  // A step backwards skips nothing forwards: the recorder's clock was set back.
  if (closedUpSeconds < 0) cue += "  时间倒退 " + ChineseDurationText(-closedUpSeconds);
  return cue;
}

}  // namespace kesto::jobs
