// A set of frame numbers kept as folded ranges, for reports such as
// "3-7, 12".
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kesto::recording {

class FrameRanges {
 public:
  // Adds a frame; frames arrive in increasing order.
  void Add(std::int32_t frame);

  std::int64_t Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  // "3-7, 12"; "" when empty.
  std::string Text() const;
  // The ranges, first and last frame of each, in increasing order.
  const std::vector<std::pair<std::int32_t, std::int32_t>>& Ranges() const { return ranges_; }
  bool Contains(std::int32_t frame) const;

 private:
  std::vector<std::pair<std::int32_t, std::int32_t>> ranges_;
  std::int64_t count_ = 0;
};

}  // namespace kesto::recording
