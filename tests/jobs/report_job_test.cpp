// The report's content: a verified copy's digests checked again and a
// changed byte found; the outputs recorded and a kept activity scan listed,
// in the JSON and the page alike, a note's stray byte kept; a bookmark on a frame that holds no
// picture says so; a stop request ends it, marked as stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "jobs/acquire_job.h"
#include "jobs/activity_cache.h"
#include "jobs/report_job.h"
#include "tests/support/card_folder.h"
#include "tests/support/shell_output.h"
#include "tests/support/still_scene.h"
#include "tests/support/temp_folder.h"

namespace kesto::jobs {
namespace {

using kesto::testing::ShellOutput;
using kesto::testing::TempFolder;

// Checks what GatherReport collects about a recording and what ReportJson and ReportHtml make of
// it. The first test acquires a copy of a card, gathers, changes one byte and gathers again, with
// the sha256sum command as a reference outside the tested code; the digest is the first 64
// characters of its output. The fixture's tests use a recording with one spoiled slot, with notes
// and an activity scan stored beforehand in folders of their own, because the request only carries
// the stores to read from. The last test stops the gathering from its own progress callback.
std::string Sha256sum(const std::string& path) { return ShellOutput("sha256sum '" + path + "'").substr(0, 64); }

// Changes one byte in place; opening for both reading and writing keeps the rest of the file.
// Reading moves the position on by one, so it is set back before the write. Flipping the lowest
// bit always gives another value, 0x41 becoming 0x40 for example, and the length stays the same,
// so only the content tells.
void FlipByte(const std::string& path, std::streamoff at) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekg(at);
  const char c = static_cast<char>(file.get());
  file.seekp(at);
  file.put(static_cast<char>(c ^ 1));
}

// Leaves the notes, the cache and the thread count at their defaults; tests that need them set
// them afterwards.
ReportRequest RequestFor(const std::string& path) {
  ReportRequest request;
  request.Path = path;
  request.Program = "kesto-tag";
  request.Version = "9.9";
  return request;
}

TEST(ReportTest, AVerifiedCopyIsCheckedAgainAndAChangedByteIsFound) {
  TempFolder temp;
  const std::string card = temp / "card/", copy = temp / "case/";
  ASSERT_TRUE(kesto::testing::WriteCardFolder(card));
  const auto acquired = Acquire({card, copy, "kesto-tag", "9.9"}, {});
  // Two results are checked: the call's own, and the Failed status inside the value it returned.
  ASSERT_TRUE(acquired.Ok() && acquired->Failed.Ok());

  const auto sound = GatherReport(RequestFor(copy), {});
  ASSERT_TRUE(sound.Ok()) << sound.Error();
  ASSERT_TRUE(sound->Acquisition);
  EXPECT_TRUE(sound->Acquisition->CheckedSame);
  EXPECT_EQ(sound->Acquisition->Result, "verified");
  ASSERT_EQ(sound->Files.size(), 3u);  // index.cfg, record_0.tag, record_1.tag
  // Three digests must agree for each file: the one the report computed, the one the command
  // computes now, and the one recorded at acquisition.
  for (const ReportFile& file : sound->Files) {
    EXPECT_EQ(file.Sha256, Sha256sum(copy + file.Name)) << file.Name;
    EXPECT_EQ(file.Acquired, file.Sha256) << file.Name;
  }

  FlipByte(copy + "record_1.tag", 40000);
  const auto changed = GatherReport(RequestFor(copy), {});
  ASSERT_TRUE(changed.Ok());
  EXPECT_FALSE(changed->Acquisition->CheckedSame);
  // Exactly one finding: the two untouched files must not be reported along with the changed one.
  ASSERT_EQ(changed->Acquisition->Findings.size(), 1u);
  EXPECT_EQ(changed->Acquisition->Findings[0], "record_1.tag: differs");
  // Entry 2 is record_1.tag, by the order noted above. The fresh digest has moved away from the
  // recorded one, which stays as it was.
  EXPECT_NE(changed->Files[2].Sha256, changed->Files[2].Acquired);
  EXPECT_NE(ReportHtml(*changed).find("不同 differs"), std::string::npos);
  // A folder that is no verified copy has no acquisition to speak of.
  const auto original = GatherReport(RequestFor(card), {});
  ASSERT_TRUE(original.Ok());
  EXPECT_FALSE(original->Acquisition);
}

class ReportNotesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kesto::testing::StillScene scene;
    auto slots = kesto::testing::StillSceneSlots(scene, 12);
    // Without its magic slot 4 holds no frame, which gives 11 good frames and 1 bad out of 12.
    slots[4].Magic = 0;
    ASSERT_TRUE(kesto::testing::WriteStillRecording(folder_.Path(), slots));
    ASSERT_EQ(recording_.Open(folder_.Path()), recording::OpenIndexed);
    files_ = FilesOf(recording_.Set(), recording_.Result());
    ASSERT_TRUE(files_);
  }

  TempFolder folder_, data_, cache_;
  recording::ReadableRecording recording_;
  std::optional<RecordingFiles> files_;
};

TEST_F(ReportNotesTest, OutputsAndAKeptScanAreListedAndABookmarkWithoutAPictureSaysSo) {
  const NotesStore notes(data_.Path());
  const MadeOutput made{"export", "/home/user/clip.mkv", 2, 9, std::string(64, 'a'), 1700000000};
  // Update hands the lambda the notes kept so far, none here, and saves what it leaves in them.
  // Frame 4 is the spoiled slot and frame 7 a sound one, so the two bookmarks take the two
  // different paths in the report.
  ASSERT_TRUE(notes
                  .Update(*files_,
                          [&](RecordingNotes& kept) {
                            kept.Outputs.push_back(made);
                            kept.Bookmarks.push_back({4, "2010-04-01 09:00:01", "no picture here", 0});
                            kept.Bookmarks.push_back({7, "2010-04-01 09:00:02", "picture", 0});
                          })
                  .Ok());
  const ActivityCache cache(cache_.Path());
  // The scan is stored under this recording before the report is gathered, and its events are
  // worked out here separately to compare with the report's.
  auto scan = ScanActivity(recording_, {}, {});
  ASSERT_TRUE(scan.Ok());
  ASSERT_TRUE(cache.Store(recording_, *scan).Ok());
  const auto events = EventsIn(scan->Track, std::nullopt);
  ASSERT_TRUE(events.Ok());

  ReportRequest request = RequestFor(folder_.Path());
  request.Notes = notes;
  request.Cache = cache;
  const auto content = GatherReport(request, {});
  ASSERT_TRUE(content.Ok()) << content.Error();
  EXPECT_EQ(content->Outputs, std::vector<MadeOutput>{made});
  EXPECT_TRUE(content->ActivityScanned);
  EXPECT_EQ(content->Events, *events);
  EXPECT_EQ(content->Good, 11);
  EXPECT_EQ(content->Bad, 1);
  ASSERT_EQ(content->Bookmarks.size(), 2u);
  EXPECT_TRUE(content->Bookmarks[0].Jpeg.empty());
  EXPECT_FALSE(content->Bookmarks[0].Problem.empty());
  // The digest is taken again from the frame's own JPEG bytes, so the report must hash what was
  // recorded and not a picture encoded anew.
  const auto frame = recording_.Reader().ReadFrame(7);
  const auto digest = os::Sha256Of(frame.Jpeg);
  EXPECT_EQ(content->Bookmarks[1].JpegSha256, os::Sha256Hex(*digest));

  for (const std::string& text : {ReportJson(*content), ReportHtml(*content)}) {
    EXPECT_NE(text.find(made.Sha256), std::string::npos);
    EXPECT_NE(text.find(made.Path), std::string::npos);
    EXPECT_NE(text.find(content->Bookmarks[1].JpegSha256), std::string::npos);
  }
  // A byte of a note that is no UTF-8 is kept as kesto-tag's answers keep it.
  ReportContent odd = *content;
  // The byte 0xff occurs nowhere in valid UTF-8. It is written as the lone surrogate U+DCFF,
  // 0xDC00 plus the byte, so the original byte can be recovered from the JSON.
  odd.Bookmarks[1].Mark.Note = "picture \xff";
  EXPECT_NE(ReportJson(odd).find(R"("note":"picture \udcff")"), std::string::npos) << ReportJson(odd);
  // Without a kept scan the report says it was not scanned, rather than none found.
  request.Cache = ActivityCache((cache_ / "empty/"));
  const auto unscanned = GatherReport(request, {});
  ASSERT_TRUE(unscanned.Ok());
  EXPECT_FALSE(unscanned->ActivityScanned);
  EXPECT_NE(ReportHtml(*unscanned).find("Not scanned"), std::string::npos);
}

TEST_F(ReportNotesTest, AStopRequestEndsItMarkedAsStopped) {
  std::atomic<bool> stop{false};
  std::int64_t heard = 0;
  // The first progress report raises the stop flag, so the request arrives while the work is under
  // way and not before it. The control holds only a pointer to the flag, which must therefore
  // outlive the call.
  const JobControl control{[&](std::int64_t, std::int64_t) {
                             ++heard;
                             stop = true;
                           },
                           &stop};
  ReportRequest request = RequestFor(folder_.Path());
  request.Threads = 1;
  const auto content = GatherReport(request, control);
  // A stop is no error: the content comes back as a success with Cancelled set, and the page made
  // from it says it is incomplete.
  ASSERT_TRUE(content.Ok());
  EXPECT_TRUE(content->Cancelled);
  EXPECT_TRUE(content->Made.empty());  // never finished, so never dated as made
  // Shows that the stop did come from a progress report, since nothing else sets the flag.
  EXPECT_GE(heard, 1);
  EXPECT_NE(ReportHtml(*content).find("incomplete"), std::string::npos);
}

}  // namespace
}  // namespace kesto::jobs
