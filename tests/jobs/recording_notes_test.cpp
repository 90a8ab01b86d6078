// A recording's notes in the data folder: kept and read back by another
// store (a restart), for this recording's files alone, written whole over
// the old ones, a damaged file reported and not used, never through a
// linked data folder; bookmarks in frame order and as a JSON file of their
// own, a bad one refused with its reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "jobs/recording_notes.h"
#include "tests/support/file_contents.h"
#include "tests/support/links.h"
#include "tests/support/still_scene.h"
#include "tests/support/temp_folder.h"

namespace kesto::jobs {
namespace {

using kesto::testing::TempFolder;
namespace fs = std::filesystem;

// Covers notes kept per recording and the bookmark lists inside them. The fixture writes two
// recordings with differing pictures, derives the key of each with FilesOf, and points a
// NotesStore at a subfolder of a third temporary folder. Tests save under one key and then load
// through the same or a fresh store, under the same or the other key, so that what comes back can
// only have come from disk. The BookmarkList tests need no recording: they work on a plain vector
// and on the JSON text made from it.
class RecordingNotesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::StillScene scene;
    ASSERT_TRUE(testing::WriteStillRecording(first_.Path(), testing::StillSceneSlots(scene, 6)));
    // The extra thing makes the second recording's pictures differ from the first's; the six slots
    // are otherwise made the same way.
    scene.Things = {{2, INT_MAX, 10, 10, 0, 0, 30, 30}};
    ASSERT_TRUE(testing::WriteStillRecording(second_.Path(), testing::StillSceneSlots(scene, 6)));
  }
  // Opens the folder afresh on each call, so the key comes from the files and not from an earlier
  // open. A function that returns a value cannot use ASSERT, so a failure is noted with EXPECT and
  // an empty key is returned.
  RecordingFiles FilesOfFolder(const std::string& folder) {
    recording::ReadableRecording recording;
    EXPECT_EQ(recording.Open(folder), recording::OpenIndexed);
    const auto files = FilesOf(recording.Set(), recording.Result());
    EXPECT_TRUE(files);
    return files.value_or(RecordingFiles{});
  }
  // The folder need not exist before the first save, and directory_iterator throws on a missing
  // one, hence the check.
  std::vector<fs::path> NoteFiles() const {
    std::vector<fs::path> files;
    if (fs::exists(store_.Folder())) {
      for (const auto& entry : fs::directory_iterator(store_.Folder())) files.push_back(entry.path());
    }
    return files;
  }

  // data_ must stay declared before store_, whose initializer reads its path: members are
  // initialized in declaration order.
  TempFolder first_, second_, data_;
  NotesStore store_{data_.Path() + "kesto-player/"};
  const RecordingNotes notes_{{{1, "2010-04-01 09:00:01", "door", 100}, {4, "2010-04-01 09:00:04", "gate", 200}},
                              {{"snapshot", "/pictures/a.jpg", 4, 4, std::string(64, 'a'), 300}}};
};

TEST_F(RecordingNotesTest, KeptForThisRecordingAloneAndReadBackByAnotherStore) {
  const RecordingFiles first = FilesOfFolder(first_.Path());
  const RecordingFiles second = FilesOfFolder(second_.Path());
  // Nothing kept yet is no notes, not a failure.
  ASSERT_TRUE(store_.Load(first).Ok());
  EXPECT_TRUE(store_.Load(first)->Bookmarks.empty());

  ASSERT_TRUE(store_.Save(first, notes_).Ok());
  // Both the store and the key are made anew here, as after a restart, so nothing held in memory
  // can help the load.
  const auto back = NotesStore(data_.Path() + "kesto-player/").Load(FilesOfFolder(first_.Path()));
  ASSERT_TRUE(back.Ok()) << back.Error();
  EXPECT_EQ(back->Bookmarks, notes_.Bookmarks);
  EXPECT_EQ(back->Outputs, notes_.Outputs);
  EXPECT_TRUE(store_.Load(second)->Bookmarks.empty());
  // Nothing beside either recording.
  for (const std::string& folder : {first_.Path(), second_.Path()}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      EXPECT_TRUE(entry.path().filename().string().starts_with("record_") ||
                  entry.path().filename() == "index.cfg")
          << entry.path();
    }
  }

  // Saved again: replaced whole, one file, no temporary one left.
  RecordingNotes fewer = notes_;
  // Leaves the bookmark on frame 1 alone; had the save merged with the old file, frame 4 would
  // come back too.
  fewer.Bookmarks.pop_back();
  ASSERT_TRUE(store_.Save(first, fewer).Ok());
  EXPECT_EQ(store_.Load(first)->Bookmarks, fewer.Bookmarks);
  EXPECT_EQ(NoteFiles().size(), 1u);
}

TEST_F(RecordingNotesTest, ADamagedOrForeignFileIsReportedAndNotUsed) {
  const RecordingFiles first = FilesOfFolder(first_.Path());
  ASSERT_TRUE(store_.Save(first, notes_).Ok());
  const std::string path = store_.PathOf(first);
  const std::string kept = testing::ReadText(path);
  // The offset 14 is the length of the text "recording": " with its quotes and space, so it lands
  // on the first character of the 64-character value. The second case overwrites four characters
  // there; the third keeps the right value, so that only the bookmark without a frame can be the
  // cause of the refusal.
  const struct {
    const char* Name;
    std::string Text;
  } cases[] = {
      {"cut short", kept.substr(0, kept.size() / 2)},
      {"another recording's", std::string(kept).replace(kept.find("\"recording\": \"") + 14, 4, "0000")},
      {"a bookmark without a frame", R"({"kind":"kesto-player notes","recording":")" +
                                        kept.substr(kept.find("\"recording\": \"") + 14, 64) +
                                        R"(","bookmarks":[{"note":"x"}]})"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    { std::ofstream(path, std::ios::trunc | std::ios::binary) << text; }
    // The stream was a temporary, closed at the end of its own statement, so the text is on disk
    // before it is loaded.
    const auto loaded = store_.Load(first);
    ASSERT_FALSE(loaded.Ok());
    // Finding the path at position 0 means the error begins with the file it speaks of.
    EXPECT_EQ(loaded.Error().rfind(path + ": ", 0), 0u) << loaded.Error();
  }
}

TEST_F(RecordingNotesTest, ALinkedDataFolderIsNeitherReadNorWritten) {
  const RecordingFiles first = FilesOfFolder(first_.Path());
  TempFolder card;
  // Valid notes lie behind the link, so a store that followed it would load them with success; the
  // refusal below cannot come from a missing file.
  ASSERT_TRUE(NotesStore(card.Path()).Save(first, notes_).Ok());
  if (!testing::MakeJunction(card.Path(), data_ / "kesto-player")) GTEST_SKIP() << testing::NoLinksHere;
  ASSERT_TRUE(testing::MakeJunction(card.Path(), data_ / "data-home"));
  // In the first store the notes folder is itself the link; in the second the link is its parent,
  // and the last folder does not exist behind it.
  for (const NotesStore& store : {store_, NotesStore(data_ / "data-home/kesto-player/")}) {
    SCOPED_TRACE(store.Folder());
    EXPECT_FALSE(store.Load(first).Ok());
    // Empty notes are saved on purpose: written through the link they would wipe the kept ones,
    // which the last check would show.
    const os::Status saved = store.Save(first, {});
    ASSERT_FALSE(saved.Ok());
    EXPECT_NE(saved.Error().find("not followed"), std::string::npos) << saved.Error();
  }
  EXPECT_EQ(NotesStore(card.Path()).Load(first)->Bookmarks, notes_.Bookmarks);
}

TEST(BookmarkList, KeptInFrameOrderOnePerFrame) {
  std::vector<Bookmark> bookmarks;
  PutBookmark(bookmarks, {5, "", "five", 0});
  PutBookmark(bookmarks, {2, "", "two", 0});
  // A second bookmark on frame 5 replaces the first one, so two remain, sorted as 2 and 5 although
  // 5 was put first.
  PutBookmark(bookmarks, {5, "", "five again", 0});
  ASSERT_EQ(bookmarks.size(), 2u);
  EXPECT_EQ(bookmarks[0].Frame, 2);
  EXPECT_EQ(bookmarks[1].Note, "five again");
  EXPECT_TRUE(RemoveBookmark(bookmarks, 2));
  EXPECT_FALSE(RemoveBookmark(bookmarks, 2));
}

TEST(BookmarkList, WrittenAsJsonAndReadBackOrRefusedWithTheReason) {
  // Quotes, a line break and non-ASCII text must survive the escaping, and empty strings and zeros
  // must come back as they were.
  const std::vector<Bookmark> bookmarks{{1, "2010-04-01 09:00:01", "门口有人 \"quoted\"\n", 7}, {9, "", "", 0}};
  const auto back = BookmarksFromJson(BookmarksJson(bookmarks));
  ASSERT_TRUE(back.Ok()) << back.Error();
  EXPECT_EQ(*back, bookmarks);
  const struct {
    const char* Text;
    const char* Reason;
  } bad[] = {
      {"not json", "not a JSON document"},
      {"[1, 2]", "no \"bookmarks\""},
      {R"({"bookmarks": [{"note": "no frame"}]})", "not bookmarks"},
      {R"({"bookmarks": [{"frame": -1}]})", "below 0"},
      {R"({"bookmarks": [{"frame": "seven"}]})", "not bookmarks"},
  };
  for (const auto& [text, reason] : bad) {
    SCOPED_TRACE(text);
    const auto read = BookmarksFromJson(text);
    ASSERT_FALSE(read.Ok());
    EXPECT_NE(read.Error().find(reason), std::string::npos) << read.Error();
  }
}

}  // namespace
}  // namespace kesto::jobs
