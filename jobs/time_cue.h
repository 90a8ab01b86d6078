// The time track's text for one exported frame: its stamp as the window
// shows it and its frame number, then what a viewer of the clip should
// know of it: that its picture is incomplete, and, for the first frame
// after a break the clip closed up, how much recording time it skips.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kesto::jobs {

// "2024/12/31 23:40:05  #1234", then "  不完整" for an incomplete picture,
// then "  跳过 3 分 12 秒" (or "  时间倒退 5 秒" where the clock went back)
// when closedUpSeconds is not 0.
std::string TimeCue(std::string_view stamp, std::int32_t frame, bool incomplete, std::int64_t closedUpSeconds);

// A length of time in Chinese, its units that are not 0 from days down to
// seconds: "3 分 12 秒", "2 天 1 小时", "0 秒".
std::string ChineseDurationText(std::int64_t seconds);

}  // namespace kesto::jobs
