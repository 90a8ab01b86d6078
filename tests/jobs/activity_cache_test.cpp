// Activity scans kept between runs: used again while the recording's files
// are the same, never when one changed (its times kept, or another
// recording under the same identity), never written beside the recording
// nor through a linked cache folder, a damaged, foreign or oversized file
// ignored, the folder pruned oldest first.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "jobs/activity_cache.h"
#include "tests/support/file_contents.h"
#include "tests/support/links.h"
#include "tests/support/still_scene.h"
#include "tests/support/temp_folder.h"

namespace kesto::jobs {
namespace {

using kesto::testing::TempFolder;
namespace fs = std::filesystem;

// Each file of a folder with its size and modification time.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> Listing(const std::string& folder) {
  // Keyed by path, so two listings compare equal whatever order the folder was walked in. Folders
  // count too, with size 0 and their own time.
  std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    files[entry.path().string()] = {entry.is_regular_file() ? entry.file_size() : 0, entry.last_write_time()};
  }
  return files;
}

// Sets a file's modification time, given in seconds since the Unix epoch. A failed ASSERT here
// leaves only this helper: the calling test records the failure and runs on.
void SetModified(const std::string& path, std::int64_t seconds) {
  const std::chrono::sys_seconds when{std::chrono::seconds(seconds)};
  std::error_code error;
  fs::last_write_time(path, fs::file_time_type::clock::from_sys(when), error);
  ASSERT_FALSE(error) << path << ": " << error.message();
}

// Writes bytes over the file at offset in place, so it keeps its inode, and
// sets its modification time back, as a copy that keeps times would.
void OverwriteKeepingTimes(const std::string& path, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  const auto modified = fs::last_write_time(path);
  {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.flush()) << path;
  }
  fs::last_write_time(path, modified);
}

// The bytes this process has read so far, where the system counts them
// (Linux); nothing elsewhere.
std::optional<std::uint64_t> BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  for (std::string name; io >> name;) {
    std::uint64_t value = 0;
    if (!(io >> value)) break;
    if (name == "rchar:") return value;
  }
  return std::nullopt;
}

// A recording of a thing left at frame 12, with one bad frame, and its scan.
class ActivityCacheTest : public ::testing::Test {
 protected:
  // Writes 24 slots, frames 0 to 23, which is just the stretch Scan covers by default.
  void SetUp() override {
    testing::StillScene scene;
    scene.Things = {{12, INT_MAX, 100, 100, 0, 0, 40, 40}};
    slots_ = testing::StillSceneSlots(scene, 24);
    // Spoiled before the recording is written, so that the scan has a skipped frame and a problem
    // to carry through the cache.
    slots_[5].Magic = 0;
    ASSERT_TRUE(testing::WriteStillRecording(recordingFolder_.Path(), slots_));
    Open();
  }
  // Also called in the middle of a test, to take up the recording's files again after one of them
  // was changed.
  void Open() { ASSERT_EQ(recording_.Open(recordingFolder_.Path()), recording::OpenIndexed); }
  // Both ends belong to the stretch: 0 and 23 cover all 24 frames. It returns a value, so a
  // failure can only be noted with EXPECT; ASSERT needs a function returning void.
  ActivityScan Scan(std::int32_t first = 0, std::int32_t last = 23) {
    ActivityRequest request;
    request.From = std::int64_t{first};
    request.To = std::int64_t{last};
    auto scan = ScanActivity(recording_, request, {});
    EXPECT_TRUE(scan.Ok());
    return std::move(*scan);
  }
  // The order of the result is whatever the folder gives, so tests take element 0 only when there
  // is a single file. A folder that does not exist counts as empty.
  std::vector<fs::path> CacheFiles() const {
    std::vector<fs::path> files;
    if (fs::exists(cache_.Folder())) {
      for (const auto& entry : fs::directory_iterator(cache_.Folder())) files.push_back(entry.path());
    }
    return files;
  }

  // Order matters here: members are destroyed in reverse, so the recording goes before the folder
  // its files lie in, and cacheFolder_ must exist before cache_ is built from its path.
  TempFolder recordingFolder_;
  TempFolder cacheFolder_;
  std::vector<writer::SlotSpec> slots_;
  recording::ReadableRecording recording_;
  // A subfolder of the temporary one. The slash at the end is needed, since tests append file
  // names straight to Folder().
  ActivityCache cache_{cacheFolder_.Path() + "kesto-player/"};
};

// Compares field by field, so a failure names the part that differs. The sizes are asserted before
// each loop because the loops index both scans by the length of the first.
void ExpectSameScan(const ActivityScan& a, const ActivityScan& b) {
  EXPECT_EQ(a.Span.First, b.Span.First);
  EXPECT_EQ(a.Span.Last, b.Span.Last);
  ASSERT_EQ(a.Track.Size(), b.Track.Size());
  ASSERT_EQ(a.Track.Grid(), b.Track.Grid());
  for (std::int32_t i = 0; i < a.Track.Size(); ++i) {
    EXPECT_EQ(a.Track.StampSecondsOf(i), b.Track.StampSecondsOf(i));
    EXPECT_EQ(a.Track.StateOf(i), b.Track.StateOf(i));
    // Both ends of both maps are given to std::equal, so maps of different length are unequal
    // instead of being read past the end.
    const auto ma = a.Track.MapOf(i), mb = b.Track.MapOf(i);
    EXPECT_TRUE(std::equal(ma.begin(), ma.end(), mb.begin(), mb.end())) << i;
  }
  EXPECT_EQ(a.Skipped.Frames.Text(), b.Skipped.Frames.Text());
  ASSERT_EQ(a.Skipped.Problems.size(), b.Skipped.Problems.size());
  for (std::size_t i = 0; i < a.Skipped.Problems.size(); ++i) {
    EXPECT_EQ(a.Skipped.Problems[i].Frame, b.Skipped.Problems[i].Frame);
    EXPECT_EQ(a.Skipped.Problems[i].Where, b.Skipped.Problems[i].Where);
    EXPECT_EQ(a.Skipped.Problems[i].What, b.Skipped.Problems[i].What);
    EXPECT_EQ(a.Skipped.Problems[i].When, b.Skipped.Problems[i].When);
  }
}

TEST_F(ActivityCacheTest, AStoredScanIsLoadedWholeAndNothingIsWrittenBesideTheRecording) {
  const auto before = Listing(recordingFolder_.Path());
  const ActivityScan scan = Scan();
  EXPECT_FALSE(cache_.Load(recording_, scan.Span));
  ASSERT_TRUE(cache_.Store(recording_, scan).Ok());
  // Opened anew, as the next run does.
  Open();
  const auto loaded = cache_.Load(recording_, scan.Span);
  ASSERT_TRUE(loaded);
  ExpectSameScan(*loaded, scan);
  EXPECT_EQ(EventsIn(loaded->Track, {})->size(), 1u);
  EXPECT_EQ(Listing(recordingFolder_.Path()), before);
  ASSERT_EQ(CacheFiles().size(), 1u);
#ifndef _WIN32  // there the folder takes the user's own profile's access rules
  EXPECT_EQ(fs::status(cacheFolder_.Path() + "kesto-player").permissions() & fs::perms::all, fs::perms::owner_all);
#endif

  // Another stretch of the same recording is another scan.
  EXPECT_FALSE(cache_.Load(recording_, {0, 22}));
  // A stopped scan is never kept.
  ActivityScan stopped = Scan();
  stopped.Cancelled = true;
  EXPECT_FALSE(cache_.Store(recording_, stopped).Ok());
}

TEST_F(ActivityCacheTest, AChangeToAnyFileOfTheRecordingFindsNothing) {
  const std::string data = writer::DataFilePath(recordingFolder_.Path(), 0);
  const std::string index = recordingFolder_ / "index.cfg";
  const struct {
    const char* Name;
    std::function<void()> Change;
  } changes[] = {
      {"data file touched", [&] { SetModified(data, 1'000'000'000); }},
      {"index touched", [&] { SetModified(index, 1'000'000'000); }},
      {"data file grown", [&] { fs::resize_file(data, fs::file_size(data) + 1); }},
#ifndef _WIN32  // Windows refuses to replace a file the recording holds open
      {"index replaced by a copy", [&] {
         // Copied and then renamed over the original: the bytes and size stay the same, yet it is
         // another file.
         fs::copy_file(index, index + ".new");
         fs::rename(index + ".new", index);
       }},
#endif
  };
  // The changes add up, as no round undoes the one before. Each round therefore scans and stores
  // anew, and the hit before the change shows there was an entry to lose.
  for (const auto& change : changes) {
    SCOPED_TRACE(change.Name);
    Open();
    const ActivityScan scan = Scan();
    ASSERT_TRUE(cache_.Store(recording_, scan).Ok());
    ASSERT_TRUE(cache_.Load(recording_, scan.Span));
    change.Change();
    Open();
    EXPECT_FALSE(cache_.Load(recording_, scan.Span));
  }
}

// The same size and modification time do not make the same recording:
// data written again in place with its times set back finds nothing.
TEST_F(ActivityCacheTest, DataRewrittenWithItsTimesKeptFindsNothing) {
  const ActivityScan scan = Scan();
  ASSERT_TRUE(cache_.Store(recording_, scan).Ok());
  // The same footage with the thing left at frame 6 instead.
  testing::StillScene scene;
  scene.Things = {{6, INT_MAX, 100, 100, 0, 0, 40, 40}};
  TempFolder otherFolder;
  ASSERT_TRUE(testing::WriteStillRecording(otherFolder.Path(), testing::StillSceneSlots(scene, 24)));
  const std::string data = writer::DataFilePath(recordingFolder_.Path(), 0);
  const auto other = testing::ReadWholeFile(writer::DataFilePath(otherFolder.Path(), 0));
  ASSERT_EQ(other.size(), fs::file_size(data));
  const auto before = fs::last_write_time(data);
  OverwriteKeepingTimes(data, 0, other);
  ASSERT_EQ(fs::last_write_time(data), before);
  ASSERT_EQ(fs::file_size(data), other.size());

  Open();
  EXPECT_FALSE(cache_.Load(recording_, scan.Span));
  // Scanned again, it is the new footage that is kept and found.
  const ActivityScan again = Scan();
  ASSERT_TRUE(cache_.Store(recording_, again).Ok());
  const auto loaded = cache_.Load(recording_, again.Span);
  ASSERT_TRUE(loaded);
  const auto events = EventsIn(loaded->Track, {});
  ASSERT_TRUE(events.Ok());
  ASSERT_EQ(events->size(), 1u);
  EXPECT_EQ((*events)[0].FirstFrame, 6);
}

// A file system may give another recording copied to the same path the
// removed one's inode, size and times (and a card keeps no change time):
// the index's bytes and the sampled slot headers still tell them apart,
// over the whole length of a data file, not just its start.
TEST_F(ActivityCacheTest, AnotherRecordingUnderTheSameIdentitiesFindsNothing) {
  // 300 slots: more than are sampled, so the samples are spread.
  const std::string data = writer::DataFilePath(recordingFolder_.Path(), 0);
  ASSERT_TRUE(writer::WriteIndex(recordingFolder_.Path(), writer::SingleFileIndex(300)));
  ASSERT_TRUE(writer::WriteDataFile(data, 300, [&](std::uint32_t k) { return slots_[k % slots_.size()]; }));
  Open();
  const ActivityScan scan = Scan();
  const auto kept = ActivityCache::FilesOf(recording_);
  ASSERT_TRUE(kept);
  ASSERT_TRUE(cache_.Store(*kept, scan).Ok());
  const auto originalData = testing::ReadWholeFile(data);
  const auto originalIndex = testing::ReadWholeFile(recordingFolder_ / "index.cfg");
  const std::vector<std::uint8_t> otherIndex = writer::EncodeIndex(writer::SingleFileIndex(299));
  writer::SlotSpec otherLast = slots_[299 % slots_.size()];
  otherLast.Stamp.Minute = 59;

  // As the files are now, under the identities they had when kept.
  const auto filesNow = [&] {
    Open();
    auto files = ActivityCache::FilesOf(recording_);
    EXPECT_TRUE(files);
    files.value().Identities = kept->Identities;
    return *files;
  };
  const struct {
    const char* Name;
    std::function<void()> Change;
  } changes[] = {
      {"another recording's first slot", [&] { OverwriteKeepingTimes(data, 0, writer::EncodeSlot(slots_[12])); }},
      {"another stamp in the last slot",
       [&] { OverwriteKeepingTimes(data, 299ull * recording::SlotBytes, writer::EncodeSlot(otherLast)); }},
      {"another index", [&] { OverwriteKeepingTimes(recordingFolder_ / "index.cfg", 0, otherIndex); }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.Name);
    OverwriteKeepingTimes(data, 0, originalData);
    OverwriteKeepingTimes(recordingFolder_ / "index.cfg", 0, originalIndex);
    EXPECT_TRUE(cache_.Load(filesNow(), scan.Span));
    change.Change();
    EXPECT_FALSE(cache_.Load(filesNow(), scan.Span));
  }
}

// A cache folder that is a link, or lies in one, could put the cache's
// reading and writing onto a card: it is neither read nor written, and
// nothing is made through it.
TEST_F(ActivityCacheTest, ALinkedCacheFolderIsNeitherReadNorWritten) {
  const ActivityScan scan = Scan();
  TempFolder card;
  // A good kept scan where each link leads, to show it is not read.
  ASSERT_TRUE(ActivityCache(card.Path()).Store(recording_, scan).Ok());
  ASSERT_TRUE(ActivityCache(card / "kesto-player/").Store(recording_, scan).Ok());
  const auto before = Listing(card.Path());

  if (!testing::MakeJunction(card.Path(), cacheFolder_ / "kesto-player")) GTEST_SKIP() << testing::NoLinksHere;
  ASSERT_TRUE(testing::MakeJunction(card.Path(), cacheFolder_ / "cache-home"));
  const struct {
    const char* Name;
    ActivityCache Cache;
  } cases[] = {
      {"the program's folder a link", cache_},
      {"the user's cache folder a link", ActivityCache(cacheFolder_ / "cache-home/kesto-player/")},
  };
  for (const auto& [name, cache] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(cache.Load(recording_, scan.Span));
    const os::Status stored = cache.Store(recording_, Scan(0, 20));
    ASSERT_FALSE(stored.Ok());
    EXPECT_NE(stored.Error().find("not followed"), std::string::npos) << stored.Error();
  }
  EXPECT_EQ(Listing(card.Path()), before);
}

// A file far larger than any scan of the stretch is refused by its size,
// before it is read: a junk file of 500 MB costs nothing.
TEST_F(ActivityCacheTest, AFileLargerThanTheScanCanBeIsRefusedUnread) {
  const ActivityScan scan = Scan();
  ASSERT_TRUE(cache_.Store(recording_, scan).Ok());
  ASSERT_EQ(CacheFiles().size(), 1u);
  const fs::path path = CacheFiles()[0];
  // The good file with a sparse tail: it starts as a kept scan does.
  fs::resize_file(path, 500ull << 20);
  const auto readBefore = BytesReadSoFar();
  EXPECT_FALSE(cache_.Load(recording_, scan.Span));
  if (const auto readAfter = BytesReadSoFar(); readBefore && readAfter) {
    // The recording's files are sampled; the junk is not read.
    EXPECT_LT(*readAfter - *readBefore, 1u << 20);
  }
  // It is written anew, and used again.
  ASSERT_TRUE(cache_.Store(recording_, scan).Ok());
  EXPECT_LT(fs::file_size(path), 1u << 20);
  EXPECT_TRUE(cache_.Load(recording_, scan.Span));
}

TEST_F(ActivityCacheTest, ADamagedOrForeignFileIsIgnoredAndWrittenAnew) {
  const ActivityScan scan = Scan();
  ASSERT_TRUE(cache_.Store(recording_, scan).Ok());
  ASSERT_EQ(CacheFiles().size(), 1u);
  // Kept while there is only one file; after the next Store the scan's own file could not be told
  // from the other by position.
  const std::string path = CacheFiles()[0].string();
  const std::string good = testing::ReadText(path);
  // Another stretch's file, valid in itself, under this scan's name.
  ASSERT_TRUE(cache_.Store(recording_, Scan(0, 20)).Ok());
  std::string other;
  for (const auto& file : CacheFiles()) {
    if (file.string() != path) other = testing::ReadText(file.string());
  }
  // Empty if both stretches had shared one file name, and then the case of the other stretch would
  // test nothing.
  ASSERT_FALSE(other.empty());
  std::string flipped = good;
  // One bit in the middle changes while the length stays, so a check of the size alone would not
  // notice it.
  flipped[flipped.size() / 2] ^= 0x40;
  const std::vector<std::pair<const char*, std::string>> damaged = {
      {"empty", ""}, {"cut short", good.substr(0, good.size() - 9)}, {"a byte flipped", flipped},
      {"another stretch's", other}, {"junk", std::string(4096, '\x5a')}, {"longer", good + "x"}};
  for (const auto& [name, bytes] : damaged) {
    SCOPED_TRACE(name);
    // Each case overwrites the whole file, so none builds on the damage of the one before.
    ASSERT_TRUE(writer::WriteFile(path, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
    EXPECT_FALSE(cache_.Load(recording_, scan.Span));
  }
  ASSERT_TRUE(cache_.Store(recording_, scan).Ok());
  // Byte for byte the same as the first time, so nothing that varies between two writes may go
  // into the file. The last case left it one byte longer, which must be gone too.
  EXPECT_EQ(testing::ReadText(path), good);
  EXPECT_TRUE(cache_.Load(recording_, scan.Span));
}

TEST_F(ActivityCacheTest, TheFolderIsPrunedOldestFirstToItsBound) {
  const ActivityScan first = Scan(0, 21), second = Scan(0, 22), third = Scan(0, 23);
  // Works on the same folder as cache_ but is given no bound, so the first two scans can be laid
  // down before pruning is put to the test.
  ActivityCache unbounded(cache_.Folder());
  // Written an hour apart, as far as their times tell.
  ASSERT_TRUE(unbounded.Store(recording_, first).Ok());
  ASSERT_EQ(CacheFiles().size(), 1u);
  const fs::path firstFile = CacheFiles()[0];
  SetModified(firstFile.string(), 1'700'000'000);
  ASSERT_TRUE(unbounded.Store(recording_, second).Ok());
  for (const auto& file : CacheFiles()) {
    // 3600 seconds after the first. The third scan keeps the time of its real writing, which makes
    // it the newest.
    if (file != firstFile) SetModified(file.string(), 1'700'003'600);
  }
  // A leftover of a killed run, and a file that is none of the cache's.
  const std::string leftover = cache_.Folder() + ".activity-0000000000000000.kact.part1";
  const std::string stranger = cache_.Folder() + "notes.txt";
  for (const std::string& path : {leftover, stranger}) {
    ASSERT_TRUE(writer::WriteFile(path, std::vector<std::uint8_t>(10)));
    // Older than both stored scans, so pruning by age alone would take the stranger first; its
    // survival shows that age is not enough.
    SetModified(path, 1'600'000'000);
  }

  const std::uintmax_t each = fs::file_size(firstFile);
  // Room for two and a half files: at 1000 bytes each the bound is 2500, which three scans exceed
  // and two fit. The spare half absorbs the small differences in size between stretches of 22, 23
  // and 24 frames.
  const ActivityCache bounded(cache_.Folder(), 2 * each + each / 2);
  ASSERT_TRUE(bounded.Store(recording_, third).Ok());
  EXPECT_EQ(CacheFiles().size(), 3u);  // two scans and the stranger
  EXPECT_FALSE(fs::exists(firstFile));
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::exists(stranger));
  EXPECT_FALSE(bounded.Load(recording_, first.Span));
  EXPECT_TRUE(bounded.Load(recording_, second.Span));
  EXPECT_TRUE(bounded.Load(recording_, third.Span));
}

#ifdef _WIN32
// The local application data folder, which stays on this computer.
TEST(ActivityCacheFolderTest, TheUsersCacheFolderIsInTheLocalApplicationData) {
  const auto cache = ActivityCache::OfUser();
  ASSERT_TRUE(cache);
  // Searched with forward slashes, so the folder must be spelled with them on Windows too.
  EXPECT_NE(cache->Folder().find("/kesto-player/cache/"), std::string::npos) << cache->Folder();
}
#else
TEST(ActivityCacheFolderTest, TheUsersCacheFolderFollowsTheEnvironment) {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  // Copied at once, because setenv and unsetenv may invalidate what getenv returned. A null
  // becomes an empty string, as std::string must not be built from null.
  const std::string savedXdg = xdg ? xdg : "", savedHome = home ? home : "";
  ::setenv("XDG_CACHE_HOME", "/x/cache", 1);
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(ActivityCache::OfUser()->Folder(), "/x/cache/kesto-player/");
  ::setenv("XDG_CACHE_HOME", "relative", 1);
  // A relative path is passed over as if the variable were unset, and the folder falls back to
  // .cache under HOME.
  EXPECT_EQ(ActivityCache::OfUser()->Folder(), "/home/someone/.cache/kesto-player/");
  ::unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(ActivityCache::OfUser()->Folder(), "/home/someone/.cache/kesto-player/");
  ::unsetenv("HOME");
  // With neither variable there is no place to derive, so the result is empty and not some default
  // folder.
  EXPECT_FALSE(ActivityCache::OfUser());
  // The old pointers are only tested for null here, never read. Both variables are unset by now,
  // so one that was missing at the start needs no undoing.
  if (xdg) ::setenv("XDG_CACHE_HOME", savedXdg.c_str(), 1);
  if (home) ::setenv("HOME", savedHome.c_str(), 1);
}
#endif

}  // namespace
}  // namespace kesto::jobs
