// A flag that is set for exactly as long as a scope runs, so that no early
// return or exception leaves it set.
#pragma once

namespace kesto::player {

class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace kesto::player
