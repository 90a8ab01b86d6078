/*
 * Builds a second numbering of frames from a list of entries and translates between it and the
 * recording's own frame numbers. Make fills where_ and own_ side by side, both indexed by frame,
 * and then sorts byOwn_. FromOwn searches that sorted table, while ToOwn walks outward through
 * own_. Nothing here alters the tables once Make has returned them.
 */
#include "recording/all_frames.h"

#include <algorithm>

namespace kesto::recording {

os::Result<AllFrames> AllFrames::Make(const std::array<std::string, MaxDataFiles>& paths,
                                      const std::vector<Entry>& entries) {
  AllFrames all;
  all.paths_ = paths;
  all.where_.reserve(entries.size());
  all.own_.reserve(entries.size());
  for (const Entry& entry : entries) {
    const auto file = static_cast<std::size_t>(entry.Where.File);
    // The range tests must come before paths[file], which checks no bounds: a File of -1 would
    // already be a huge index after the cast.
    if (entry.Where.File < 0 || entry.Where.File >= MaxDataFiles || paths[file].empty()) {
      return os::Failure{"frame " + std::to_string(all.where_.size()) + " names no data file"};
    }
    // A file is opened at the first entry that names it, so files no entry names stay closed.
    if (!all.files_[file].IsOpen()) {
      all.files_[file] = FileHandle::OpenRegularReadOnly(paths[file]);
      if (!all.files_[file].IsOpen()) {
        return os::Failure{paths[file] + ": cannot read it: " + os::WhyUnreadable(paths[file]).value_or("not a regular file")};
      }
    }
    const auto frame = static_cast<std::int32_t>(all.where_.size());
    all.where_.push_back(entry.Where);
    all.own_.push_back(entry.Own);
    if (entry.Own >= 0) all.byOwn_.emplace_back(entry.Own, frame);
    if (entry.Own < 0 && entry.When) all.outsideStamps_.push_back(*entry.When);
  }
  // FromOwn's binary search needs this order.
  std::sort(all.byOwn_.begin(), all.byOwn_.end());
  std::sort(all.outsideStamps_.begin(), all.outsideStamps_.end());
  return all;
}

std::optional<FrameLocation> AllFrames::Locate(std::int32_t frame) const {
  if (frame < 0 || frame >= TotalFrames()) return std::nullopt;
  return where_[static_cast<std::size_t>(frame)];
}

std::optional<std::int32_t> AllFrames::OwnFrame(std::int32_t frame) const {
  if (frame < 0 || frame >= TotalFrames()) return std::nullopt;
  const std::int32_t own = own_[static_cast<std::size_t>(frame)];
  if (own < 0) return std::nullopt;
  return own;
}

std::optional<std::int32_t> AllFrames::FromOwn(std::int32_t own) const {
  if (byOwn_.empty()) return std::nullopt;
  // The -1 sorts before every real frame, so the search lands on the first pair whose own number
  // is own or greater.
  const auto after = std::lower_bound(byOwn_.begin(), byOwn_.end(), std::pair{own, std::int32_t{-1}});
  if (after == byOwn_.end()) return byOwn_.back().second;
  if (after == byOwn_.begin() || after->first == own) return after->second;
  const auto before = std::prev(after);
  // With own numbers 4 and 10, asking for 6 gives the frame of 4 (2 < 4), and asking for 7 gives
  // that of 10 (3 < 3 fails).
  return (own - before->first < after->first - own) ? before->second : after->second;
}

std::optional<std::int32_t> AllFrames::ToOwn(std::int32_t frame) const {
  // An empty numbering has to leave here, as the clamp below needs an upper bound of at least 0.
  if (byOwn_.empty() || TotalFrames() == 0) return std::nullopt;
  frame = std::clamp(frame, std::int32_t{0}, TotalFrames() - 1);
  // With own_ holding 7, -1, -1, 9, frame 2 finds nothing at step 0, then frame 1 has none and
  // frame 3 gives 9.
  for (std::int32_t step = 0; step < TotalFrames(); ++step) {
    if (frame - step >= 0 && own_[static_cast<std::size_t>(frame - step)] >= 0) {
      return own_[static_cast<std::size_t>(frame - step)];
    }
    if (frame + step < TotalFrames() && own_[static_cast<std::size_t>(frame + step)] >= 0) {
      return own_[static_cast<std::size_t>(frame + step)];
    }
  }
  return std::nullopt;
}

}  // namespace kesto::recording
