// Activity scans in the user's cache folder; see activity_cache.h.
#include "jobs/activity_cache.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <string_view>

#include "os/cache_folder.h"
#include "os/output_file.h"
#include "os/file.h"
#include "recording/slot.h"

namespace kesto::jobs {
namespace {

constexpr std::string_view Magic = "KESTOACT";
// The layout of the file and its key; the analysis has its own version in
// the key. Files of layout 1 were keyed on the files' identities alone.
constexpr std::uint32_t FileLayout = 2;
constexpr std::string_view NameStart = "activity-";
constexpr std::string_view NameEnd = ".kact";
// The most a frame's record takes: its state, stamp, word count and every
// word of the largest change map, each with its place.
constexpr std::uint64_t MostMapWords = (CellGrid::MaxCells + 63) / 64;
constexpr std::uint64_t MostFrameBytes = 1 + 8 + 1 + MostMapWords * (1 + 8);
// A listed problem's place (a path and a slot) and verdict are far shorter.
constexpr std::uint64_t MostProblemTextBytes = 8192;
constexpr std::uint64_t MostProblemBytes = 4 + 2 * (4 + MostProblemTextBytes) + 8;
// A temporary file older than this is taken for a killed run's leftover.
constexpr std::int64_t LeftoverSeconds = 3600;
// A frame's state byte: its FrameActivity, and whether a stamp follows.
constexpr std::uint8_t HasStamp = 0x80;

// 64-bit FNV-1a; the product wraps, as unsigned arithmetic allows. It both names the files and
// closes them, so another hash would leave the kept ones unfound.
std::uint64_t Fnv1a(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const std::uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3ull;
  return hash;
}

// Numbers go out lowest byte first whatever the machine's own order: U32(258) gives 2, 1, 0, 0. A
// text is preceded by its length in bytes.
class Writer {
 public:
  void Bytes(std::span<const std::uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
  void U8(std::uint8_t v) { out_.push_back(v); }
  void U32(std::uint32_t v) { Fixed(v, 4); }
  void U64(std::uint64_t v) { Fixed(v, 8); }
  void I64(std::int64_t v) { Fixed(static_cast<std::uint64_t>(v), 8); }
  void Text(const std::string& text) {
    U32(static_cast<std::uint32_t>(text.size()));
    Bytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }
  std::vector<std::uint8_t>& Out() { return out_; }

 private:
  void Fixed(std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  std::vector<std::uint8_t> out_;
};

// Reads what Writer wrote; any read past the end fails the whole reading.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}
  bool Ok() const { return ok_; }
  bool AtEnd() const { return at_ == in_.size(); }
  std::uint8_t U8() { return static_cast<std::uint8_t>(Fixed(1)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Fixed(4)); }
  std::uint64_t U64() { return Fixed(8); }
  std::int64_t I64() { return static_cast<std::int64_t>(Fixed(8)); }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::string Text() {
    const std::uint32_t size = U32();
    if (!Have(size)) return {};
    std::string text(reinterpret_cast<const char*>(in_.data() + at_), size);
    at_ += size;
    return text;
  }

 private:
  // After one failed read ok_ stays false, and later reads give zero or an empty text without
  // moving at_, so a caller may read several values before asking Ok. The subtraction cannot wrap,
  // as at_ stays within the size.
  bool Have(std::size_t bytes) {
    if (ok_ && in_.size() - at_ >= bytes) return true;
    ok_ = false;
    return false;
  }
  std::uint64_t Fixed(int bytes) {
    if (!Have(static_cast<std::size_t>(bytes))) return 0;
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= std::uint64_t{in_[at_ + static_cast<std::size_t>(i)]} << (8 * i);
    at_ += static_cast<std::size_t>(bytes);
    return v;
  }
  std::span<const std::uint8_t> in_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// The largest file a scan of frames frames under a key of keyBytes can
// make; a larger one is none of ours and is not read.
std::uint64_t LargestFileBytes(std::size_t keyBytes, std::uint64_t frames) {
  const std::uint64_t grid = 1 + 4 + 4, ranges = (frames + 1) / 2;
  return keyBytes + 4 + grid + frames * MostFrameBytes + 4 + ranges * 8 + 4 +
         std::min<std::uint64_t>(frames, SkippedFrames::ListedProblems) * MostProblemBytes + 8;
}

std::uint64_t FramesOf(recording::FrameSpan span) {
  return static_cast<std::uint64_t>(std::int64_t{span.Last} - span.First + 1);
}

// The key of a scan of span: what the findings depend on.
std::vector<std::uint8_t> KeyOf(const ActivityCache::Files& files, recording::FrameSpan span) {
  Writer key;
  key.Bytes({reinterpret_cast<const std::uint8_t*>(Magic.data()), Magic.size()});
  key.U32(FileLayout);
  key.U32(ActivityAnalysisVersion);
  key.U32(static_cast<std::uint32_t>(span.First));
  key.U32(static_cast<std::uint32_t>(span.Last));
  // The skipped frames' places name the files by the paths in it.
  key.Bytes(IdentityBytes(files));
  return std::move(key.Out());
}

// Sixteen hex digits, highest first with leading zeros kept, so names all have one length: 9 + 16
// + 5 = 30 characters. Two keys may share a hash, which is why Load compares the whole key.
std::string NameOf(std::span<const std::uint8_t> key) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::string name(NameStart);
  const std::uint64_t hash = Fnv1a(key);
  for (int shift = 60; shift >= 0; shift -= 4) name += Hex[(hash >> shift) & 0xF];
  return name + std::string(NameEnd);
}

void WriteScan(Writer& out, const ActivityScan& scan) {
  const ActivityTrack& track = scan.Track;
  out.U32(static_cast<std::uint32_t>(track.Size()));
  const auto& grid = track.Grid();
  out.U8(grid ? 1 : 0);
  // Width and height are enough, as ReadScan derives the cells again through CellGrid::For. If
  // that derivation changes, a version in the key must too, or old maps would be read against
  // other cells.
  if (grid) {
    out.U32(static_cast<std::uint32_t>(grid->Width));
    out.U32(static_cast<std::uint32_t>(grid->Height));
  }
  for (std::int32_t i = 0; i < track.Size(); ++i) {
    const std::int64_t stamp = track.StampSecondsOf(i);
    const bool stamped = stamp != ActivityTrack::NoStamp;
    // A compared frame with a stamp gives 2 | 0x80 = 0x82, and eight bytes of stamp follow;
    // without one they are left out.
    out.U8(static_cast<std::uint8_t>(static_cast<std::uint8_t>(track.StateOf(i)) | (stamped ? HasStamp : 0)));
    if (stamped) out.I64(stamp);
    if (track.StateOf(i) != FrameActivity::Compared) continue;
    // Most frames of a still camera change nowhere: their maps cost a byte.
    const auto map = track.MapOf(i);
    // A map has at most 25 words, so the count and each word's place fit in a byte. One changed
    // word costs 1 + 1 + 8 = 10 bytes.
    out.U8(static_cast<std::uint8_t>(std::count_if(map.begin(), map.end(), [](std::uint64_t w) { return w != 0; })));
    for (std::size_t w = 0; w < map.size(); ++w) {
      if (map[w] == 0) continue;
      out.U8(static_cast<std::uint8_t>(w));
      out.U64(map[w]);
    }
  }
  const SkippedFrames& skipped = scan.Skipped;
  out.U32(static_cast<std::uint32_t>(skipped.Frames.Ranges().size()));
  for (const auto& [first, last] : skipped.Frames.Ranges()) {
    out.U32(static_cast<std::uint32_t>(first));
    out.U32(static_cast<std::uint32_t>(last));
  }
  out.U32(static_cast<std::uint32_t>(skipped.Problems.size()));
  for (const FrameProblem& problem : skipped.Problems) {
    out.U32(static_cast<std::uint32_t>(problem.Frame));
    out.Text(problem.Where);
    out.Text(problem.What);
    // Here NoStamp itself is written for a missing stamp, unlike the frames above, which have a
    // flag for it.
    out.I64(problem.When ? problem.When->time_since_epoch().count() : ActivityTrack::NoStamp);
  }
}

std::optional<recording::StampTime> StampOf(std::int64_t seconds) {
  if (seconds == ActivityTrack::NoStamp) return std::nullopt;
  return recording::StampTime(std::chrono::seconds(seconds));
}

// The scan after the key, every value checked against what a scan of span
// can hold; nothing for anything else.
std::optional<ActivityScan> ReadScan(Reader& in, recording::FrameSpan span) {
  ActivityScan scan{span, ActivityTrack(span.First), {}, false};
  const std::uint32_t frames = in.U32();
  if (frames != static_cast<std::uint32_t>(std::int64_t{span.Last} - span.First + 1)) return std::nullopt;
  std::vector<std::uint64_t> map;
  if (in.U8() != 0) {
    const auto width = static_cast<int>(in.U32()), height = static_cast<int>(in.U32());
    if (width <= 0 || height <= 0 || width > imaging::JpegPicture::MaxDimension ||
        height > imaging::JpegPicture::MaxDimension) {
      return std::nullopt;
    }
    scan.Track.SetGrid(CellGrid::For(width, height));
    map.resize(static_cast<std::size_t>(scan.Track.Grid()->MapWords()));
  }
  for (std::uint32_t i = 0; i < frames && in.Ok(); ++i) {
    const std::uint8_t state = in.U8();
    const auto activity = static_cast<FrameActivity>(state & ~HasStamp);
    if (activity > FrameActivity::Compared || (activity != FrameActivity::Skipped && map.empty())) return std::nullopt;
    const auto when = (state & HasStamp) != 0 ? StampOf(in.I64()) : std::nullopt;
    std::fill(map.begin(), map.end(), 0);
    if (activity == FrameActivity::Compared) {
      const std::uint8_t words = in.U8();
      if (words > map.size()) return std::nullopt;
      for (std::uint8_t w = 0; w < words; ++w) {
        const std::uint8_t at = in.U8();
        if (at >= map.size()) return std::nullopt;
        map[at] = in.U64();
      }
    }
    scan.Track.Add(when, activity, map);
  }
  const std::uint32_t ranges = in.U32();
  for (std::uint32_t r = 0; r < ranges && in.Ok(); ++r) {
    const std::int32_t first = in.I32(), last = in.I32();
    // Ranges in order, inside the span, apart: FrameRanges folds them back
    // the same way.
    if (first > last || first < span.First || last > span.Last ||
        (!scan.Skipped.Frames.Empty() && first <= scan.Skipped.Frames.Ranges().back().second + 1)) {
      return std::nullopt;
    }
    for (std::int32_t frame = first; frame <= last; ++frame) scan.Skipped.Frames.Add(frame);
  }
  const std::uint32_t problems = in.U32();
  if (problems > SkippedFrames::ListedProblems || problems > scan.Skipped.Frames.Count()) return std::nullopt;
  for (std::uint32_t p = 0; p < problems && in.Ok(); ++p) {
    FrameProblem problem;
    problem.Frame = in.I32();
    problem.Where = in.Text();
    problem.What = in.Text();
    problem.When = StampOf(in.I64());
    if (!scan.Skipped.Frames.Contains(problem.Frame)) return std::nullopt;
    scan.Skipped.Problems.push_back(std::move(problem));
  }
  if (!in.Ok()) return std::nullopt;
  return scan;
}

// The files of ours in folder, oldest first, and the leftovers of killed
// runs removed.
void Prune(const std::string& folder, std::uint64_t maxBytes, const std::string& kept) {
  std::vector<os::FolderFile> ours;
  std::uint64_t total = 0;
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  for (os::FolderFile& file : os::RegularFilesIn(folder)) {
    const std::string_view name = file.Name;
    const bool scan = name.starts_with(NameStart) && name.ends_with(NameEnd);
    const bool leftover = name.starts_with("." + std::string(NameStart)) && name.find(".part") != std::string_view::npos;
    // The age limit spares a file that another running program may still be writing. A failed
    // removal is ignored, as the next Prune tries again.
    if (leftover && now - file.ModifiedSeconds > LeftoverSeconds) (void)os::RemoveFile(folder + file.Name);
    if (!scan) continue;
    total += file.Size;
    // The name above is a view into file, so it must not be used after this move.
    ours.push_back(std::move(file));
  }
  std::sort(ours.begin(), ours.end(), [](const os::FolderFile& a, const os::FolderFile& b) {
    return a.ModifiedSeconds != b.ModifiedSeconds ? a.ModifiedSeconds < b.ModifiedSeconds : a.Name < b.Name;
  });
  // With a limit of 80 and files of 40, 30 and a new 50, the total of 120 falls to 80 once the
  // oldest goes, and the rest stay. The kept file is passed over even when it alone exceeds the
  // limit.
  for (const os::FolderFile& file : ours) {
    if (total <= maxBytes) break;
    if (file.Name == kept) continue;
    // A file that could not be removed still counts, so a newer one goes in its place.
    if (os::RemoveFile(folder + file.Name).Ok()) total -= file.Size;
  }
}

}  // namespace

std::optional<ActivityCache> ActivityCache::OfUser() {
  const auto folder = os::UserCacheFolder("kesto-player");
  if (!folder) return std::nullopt;
  return ActivityCache(*folder);
}

std::optional<ActivityCache::Files> ActivityCache::FilesOf(const recording::ReadableRecording& recording) {
  // The files' identity names the recording's own numbering, not the
  // numbering of every frame, whose scans are therefore never kept.
  if (recording.All() != nullptr) return std::nullopt;
  return jobs::FilesOf(recording.Set(), recording.Result());
}

std::optional<ActivityScan> ActivityCache::Load(const recording::ReadableRecording& recording,
                                                recording::FrameSpan span) const {
  const auto files = FilesOf(recording);
  if (!files) return std::nullopt;
  return Load(*files, span);
}

std::optional<ActivityScan> ActivityCache::Load(const Files& files, recording::FrameSpan span) const {
  if (!os::RefuseLinkedCacheFolder(folder_).Ok()) return std::nullopt;
  const auto key = KeyOf(files, span);
  // The size is looked at before a byte is read.
  const auto file =
      os::ReadWholeFile(folder_ + NameOf(key), static_cast<std::size_t>(LargestFileBytes(key.size(), FramesOf(span))));
  if (!file || file->size() < key.size() + 8) return std::nullopt;
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file->data()), file->size());
  const auto body = bytes.first(bytes.size() - 8);
  Reader trailer(bytes.last(8));
  if (trailer.U64() != Fnv1a(body)) return std::nullopt;
  if (!std::equal(key.begin(), key.end(), body.begin())) return std::nullopt;
  Reader in(body.subspan(key.size()));
  auto scan = ReadScan(in, span);
  if (!scan || !in.AtEnd()) return std::nullopt;
  return scan;
}

os::Status ActivityCache::Store(const recording::ReadableRecording& recording, const ActivityScan& scan) const {
  const auto files = FilesOf(recording);
  if (!files) return os::Failure{recording.Path() + ": the files' identity cannot be read"};
  return Store(*files, scan);
}

os::Status ActivityCache::Store(const Files& files, const ActivityScan& scan) const {
  if (scan.Cancelled) return os::Failure{"a stopped scan is not kept"};
  // Before anything is made: a link must not get even the folder.
  if (os::Status own = os::RefuseLinkedCacheFolder(folder_); !own.Ok()) return own;
  const auto key = KeyOf(files, scan.Span);
  Writer out;
  out.Bytes(key);
  WriteScan(out, scan);
  out.U64(Fnv1a(out.Out()));
  if (out.Out().size() > LargestFileBytes(key.size(), FramesOf(scan.Span))) {
    return os::Failure{"the scan is larger than a kept one may be"};
  }
  if (os::Status made = os::MakeFolders(folder_); !made.Ok()) return made;
  const std::string name = NameOf(key);
  const std::string path = folder_ + name;
  // A file under this name is a damaged one or one of another key that
  // Load would not use: it goes, and the new one is published whole.
  if (os::PathTaken(path)) (void)os::RemoveFile(path);
  os::Status written = os::WriteNewOutput(path, out.Out());
  if (!written.Ok()) return os::Failure{path + ": " + written.Error()};
  Prune(folder_, maxBytes_, name);
  return {};
}

}  // namespace kesto::jobs
