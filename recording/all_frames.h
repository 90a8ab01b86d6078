// A second numbering of a recording: every slot that holds a frame, in
// every data file of the folder whatever the index names, oldest first by
// its stamp. It is a table of (file, slot) by frame number beside the
// recording's own number of each, and the data files it reads.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/result.h"
#include "recording/frame_locator.h"
#include "recording/recording_set.h"
#include "recording/stamp_time.h"

namespace kesto::recording {

class AllFrames {
 public:
  struct Entry {
    FrameLocation Where;
    std::int32_t Own = -1;  // the recording's own frame number, -1 for a slot it does not number
    std::optional<StampTime> When;  // its stamp, when it names a real time
  };

  // Opens the data files entries name, data file i from paths[i], and
  // takes the entries as the numbering, frame 0 first; fails when a file
  // named cannot be opened.
  static os::Result<AllFrames> Make(const std::array<std::string, MaxDataFiles>& paths,
                                    const std::vector<Entry>& entries);

  std::int32_t TotalFrames() const { return static_cast<std::int32_t>(where_.size()); }
  // Where frame lies; none outside the numbering.
  std::optional<FrameLocation> Locate(std::int32_t frame) const;
  // The recording's own number of frame, if it has one.
  std::optional<std::int32_t> OwnFrame(std::int32_t frame) const;
  // The frame of this numbering that is own frame own, else the nearest
  // one by the recording's own numbers (the next one when two are as near);
  // none for an empty numbering or one where no frame has an own number.
  std::optional<std::int32_t> FromOwn(std::int32_t own) const;
  // The frame of the recording's own numbering for frame: its own number,
  // else that of the nearest frame around it that has one (the earlier
  // one when two are as near); none when no frame has one.
  std::optional<std::int32_t> ToOwn(std::int32_t frame) const;

  // The stamps of the frames outside the own numbering that name a real
  // time, in order: where the timeline marks them.
  const std::vector<StampTime>& OutsideStamps() const { return outsideStamps_; }

  const FileHandle& DataFile(int i) const { return files_[static_cast<std::size_t>(i)]; }
  const std::string& DataFilePath(int i) const { return paths_[static_cast<std::size_t>(i)]; }

 private:
  std::array<FileHandle, MaxDataFiles> files_;
  std::array<std::string, MaxDataFiles> paths_;
  std::vector<FrameLocation> where_;
  std::vector<std::int32_t> own_;
  // (own number, frame) of the frames that have one, by own number.
  std::vector<std::pair<std::int32_t, std::int32_t>> byOwn_;
  std::vector<StampTime> outsideStamps_;
};

}  // namespace kesto::recording
