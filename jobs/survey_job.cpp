/*
 * Opens the recording for its numbering and index, then goes through the folder's data files
 * itself, so a recording that does not open is still surveyed. A header pass yields the slots that
 * hold frames; each is matched with its number and standing, and all are sorted into the order
 * written. The sorted frames then answer the stale index check, which therefore has to come last.
 */
#include "jobs/survey_job.h"

#include <algorithm>
#include <memory>

#include "jobs/slot_header_pass.h"

namespace kesto::jobs {
namespace {

using recording::FrameLocation;
using recording::MaxDataFiles;

// Which data file of the folder the picked path is, or -1.
int PickedDataFile(const std::string& path) {
  // A path without a separator is taken whole as the name.
  const auto slash = os::LastSeparator(path);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (int i = 0; i < MaxDataFiles; ++i) {
    if (os::SameIgnoringAsciiCase(name, recording::DataFileNames[static_cast<std::size_t>(i)])) return i;
  }
  return -1;
}

// Slots of a file whose 512-byte header block it holds in full; no more
// than a data file may hold, so a huge file cannot make the survey endless.
std::uint32_t SlotsIn(std::uint64_t length) {
  // The lengths are unsigned: without this, a shorter file would wrap round to a huge slot count.
  if (length < recording::SlotHeaderBlockBytes) return 0;
  // The last slot needs only its header block: 512 bytes make 0 / SlotBytes + 1 = 1 slot, and
  // SlotBytes more make 2. The limit is applied in 64 bits, before the narrowing.
  const std::uint64_t slots = (length - recording::SlotHeaderBlockBytes) / recording::SlotBytes + 1;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(slots, recording::MaxSlotsPerFile));
}

}  // namespace

os::Result<Survey> SurveyRecording(const std::string& path, const JobControl& control, int threads) {
  Survey survey;
  recording::RecordingSet set;
  survey.Result = set.Open(path);
  survey.TotalFrames = survey.Result == recording::OpenUnknown ? 0 : set.TotalFrames();
  const recording::SlotNumbering numbering(set, survey.Result, PickedDataFile(path));

  // The data files of the folder under the names the open accepts.
  const std::string folder = recording::FolderOf(path);
  std::vector<PassFile> files;
  for (int i = 0; i < MaxDataFiles; ++i) {
    const std::string name = recording::DataFileNames[static_cast<std::size_t>(i)];
    const std::string file = os::FindEntryIgnoringCase(folder, name).value_or(folder + name);
    const os::FileHandle handle = os::FileHandle::OpenRegularReadOnly(file);
    if (!handle.IsOpen()) {
      // A name nobody has taken is simply an absent file; only one that is there and does not open
      // is reported.
      if (os::PathTaken(file)) {
        const std::string why = os::WhyUnreadable(file).value_or("not a regular file");
        survey.Unreadable.push_back(file + ": cannot read it: " + why);
      }
      continue;
    }
    const std::uint32_t slots = SlotsIn(handle.Length().value_or(0));
    // Files, files and later pass.Files share one index, which is not the file number: with
    // record_0.tag absent, index 0 holds file 1.
    survey.Files.push_back({i, file, slots, 0, 0});
    files.push_back({file, slots});
    survey.Slots += slots;
  }
  if (files.empty()) {
    if (!survey.Unreadable.empty()) return os::Failure{survey.Unreadable.front()};
    return os::Failure{folder + ": no data files (record_0.tag to record_3.tag) to survey"};
  }

  HeaderPass pass = ReadFrameSlots(files, control, threads);
  survey.Cancelled = pass.Cancelled;
  // Each frame with its place in the order written, worked out once.
  struct Ranked {
    std::int64_t Rank;
    SurveyedFrame Frame;
  };
  std::vector<Ranked> ranked;
  for (std::size_t i = 0; i < files.size(); ++i) {
    SurveyedFile& counts = survey.Files[i];
    for (const FrameSlot& slot : pass.Files[i]) {
      const SurveyedFrame frame{counts.File, slot.Slot, slot.Header, slot.When,
                                numbering.FrameAt(counts.File, slot.Slot), numbering.StandingOf(counts.File, slot.Slot)};
      ++counts.Frames;
      if (frame.Frame) ++counts.Numbered;
      ranked.push_back({numbering.WrittenRank(counts.File, slot.Slot), frame});
    }
    // Frees this file's headers once copied, so that two full sets are not held at once.
    pass.Files[i] = {};
    survey.Numbered += counts.Numbered;
  }
  std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.Rank < b.Rank; });
  survey.Frames.reserve(ranked.size());
  for (const Ranked& frame : ranked) survey.Frames.push_back(frame.Frame);
  ranked = {};
  if (survey.Cancelled) return survey;

  if (numbering.Indexed()) {
    // The chain after the newest admitted frame, from the headers read.
    std::array<std::vector<std::int64_t>, MaxDataFiles> at;
    // Indexed by file number, unlike survey.Files. -1 marks a slot without a frame; an absent file
    // keeps an empty list, which the bounds check in stampAt answers with no stamp.
    for (const SurveyedFile& file : survey.Files) at[static_cast<std::size_t>(file.File)].assign(file.Slots, -1);
    // These positions hold only because survey.Frames is already sorted and no longer changes.
    for (std::size_t i = 0; i < survey.Frames.size(); ++i) {
      const SurveyedFrame& frame = survey.Frames[i];
      at[static_cast<std::size_t>(frame.File)][frame.Slot] = static_cast<std::int64_t>(i);
    }
    const auto stampAt = [&](FrameLocation where) -> std::optional<recording::StampTime> {
      const auto& slots = at[static_cast<std::size_t>(where.File)];
      if (where.Slot >= slots.size() || slots[where.Slot] < 0) return std::nullopt;
      return survey.Frames[static_cast<std::size_t>(slots[where.Slot])].When;
    };
    // No limit is needed, as the stamps come from memory.
    survey.Stale = FollowStaleChain(set.Index(), stampAt, -1);
  }
  return survey;
}

}  // namespace kesto::jobs
