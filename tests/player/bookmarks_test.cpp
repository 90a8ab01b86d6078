// Bookmarks on FakeWindow: B's note box kept or dropped, the next and
// previous bookmark, kept across a restart for this recording alone, a
// damaged notes file left alone; snapshots remembered with their digest.
#include <algorithm>

#include "os/sha256.h"
#include "tests/player/player_fixture.h"

namespace kesto::player::testing {
namespace {

// Every test goes through the player's public calls and checks both sides: the list the player
// holds, and what FakeWindow was told or asked. A recording's bookmarks live in a notes file under
// NotesDir(), so opening the same recording again reads them back.
class BookmarksTest : public PlayerTest {
 protected:
  // Shows frame, then adds a bookmark there answering the note box with note.
  void BookmarkAt(std::int32_t frame, std::optional<std::string> note) {
    player_.GoToFrame(frame);
    // Replaces the whole queue instead of adding to it: a bookmark refused before the note box
    // opens leaves its answer unused, and that must not answer a later box. A nullopt is queued as
    // one answer and acts as Escape.
    window_.noteAnswers = {std::move(note)};
    player_.AddBookmark();
  }
  std::vector<std::int32_t> Frames(const std::vector<jobs::Bookmark>& bookmarks) const {
    std::vector<std::int32_t> frames;
    // The order is kept as given, so comparing with a list of frames checks the sorting as well as
    // the content.
    for (const auto& b : bookmarks) frames.push_back(b.Frame);
    return frames;
  }
};

TEST_F(BookmarksTest, TheNoteBoxKeepsOrDropsAndABookmarkSurvivesARestart) {
  const std::string folder = WriteGoodRecording(8);
  Open(folder);
  BookmarkAt(5, "a man at the gate");
  BookmarkAt(2, std::nullopt);  // Escape
  ASSERT_EQ(Frames(player_.Bookmarks()), std::vector<std::int32_t>{5});
  EXPECT_EQ(player_.Bookmarks()[0].Note, "a man at the gate");
  // The slots are stamped a second apart from 09:00:00, so frame 5 reads 09:00:05.
  EXPECT_EQ(player_.Bookmarks()[0].Stamp, "2010-04-01 09:00:05");
  EXPECT_EQ(window_.bookmarks, player_.Bookmarks());
  EXPECT_NE(window_.notePrompts[0].find("5"), std::string::npos);
  EXPECT_TRUE(window_.messages.empty());

  // A restart: another window and player over the same data folder.
  FakeWindow again;
  Player restarted{again, {root_ + "capture/", root_ + "tmp/tmp2.jpg"}};
  restarted.SetNotesFolder(NotesDir());
  // Without this the fake's position bar and jump box would notify nobody, and the second player
  // would miss its own window's changes.
  again.player = &restarted;
  again.nextDialogPath = folder + "record_0.tag";
  restarted.OpenCommand();
  ASSERT_EQ(Frames(restarted.Bookmarks()), std::vector<std::int32_t>{5});
  EXPECT_EQ(restarted.Bookmarks()[0].Note, "a man at the gate");
  EXPECT_EQ(again.bookmarks, restarted.Bookmarks());

  // Adding at a bookmarked frame offers its note and replaces it.
  BookmarkAt(5, "two men");
  // The box has opened three times by now (frames 5, 2 and 5 again), so the last initial text
  // belongs to this call.
  EXPECT_EQ(window_.noteInitials.back(), "a man at the gate");
  ASSERT_EQ(player_.Bookmarks().size(), 1u);
  EXPECT_EQ(player_.Bookmarks()[0].Note, "two men");
  player_.DeleteBookmark(5);
  EXPECT_TRUE(player_.Bookmarks().empty());
  // The fake's dialog path is not used up by a call, so this opens the same recording again and
  // reads what the other player left after its deletion.
  restarted.OpenCommand();
  EXPECT_TRUE(again.bookmarks.empty());
}

TEST_F(BookmarksTest, AnotherRecordingSeesNoneOfThem) {
  const std::string first = WriteGoodRecording(6, "first");
  const std::string second = WriteGoodRecording(6, "second");
  Open(first);
  BookmarkAt(3, "here");
  Open(second);
  EXPECT_TRUE(player_.Bookmarks().empty());
  EXPECT_TRUE(window_.bookmarks.empty());
  // Going back shows that the first recording's bookmarks were put aside by the other opening, not
  // lost.
  Open(first);
  EXPECT_EQ(Frames(player_.Bookmarks()), std::vector<std::int32_t>{3});
}

TEST_F(BookmarksTest, NextAndPreviousGoFromTheFrameShownAndSayWhenNoneIsLeft) {
  Open(WriteGoodRecording(10));
  // Added in falling order on purpose: frame 3 must still be announced as the first of two, so the
  // count follows the frames and not the order of adding.
  BookmarkAt(7, "later");
  BookmarkAt(3, "sooner");
  // BookmarkAt leaves its frame shown, here 3, and the search starts from the frame shown.
  player_.GoToFrame(0);
  player_.NextBookmark();
  EXPECT_EQ(player_.Context().CurrentFrame, 3);
  EXPECT_EQ(window_.statuses.back(), "第 1 个书签，共 2 个：sooner");
  player_.NextBookmark();
  EXPECT_EQ(player_.Context().CurrentFrame, 7);
  player_.NextBookmark();
  EXPECT_EQ(player_.Context().CurrentFrame, 7);
  EXPECT_EQ(window_.statuses.back(), texts::NoLaterBookmarkText);
  // Frame 5 has no bookmark itself; the search back from between 3 and 7 must land on 3.
  player_.GoToFrame(5);
  player_.PreviousBookmark();
  EXPECT_EQ(player_.Context().CurrentFrame, 3);
  player_.PreviousBookmark();
  EXPECT_EQ(window_.statuses.back(), texts::NoEarlierBookmarkText);
}

TEST_F(BookmarksTest, AFrameWithoutAReadableSlotGetsNoBookmark) {
  std::vector<writer::SlotSpec> slots{GoodSlot(0), GoodSlot(1), GoodSlot(2)};
  slots[1].Magic = 0;  // no frame there
  Open(WriteRecording(slots));
  BookmarkAt(1, "nothing here");
  EXPECT_TRUE(player_.Bookmarks().empty());
  ASSERT_FALSE(window_.messages.empty());
  EXPECT_EQ(window_.messages.back().Text, texts::BookmarkNotAddedText);
  EXPECT_TRUE(window_.notePrompts.empty());  // not even asked
}

TEST_F(BookmarksTest, ADamagedNotesFileIsNeitherUsedNorWrittenOver) {
  const std::string folder = WriteGoodRecording(4);
  Open(folder);
  BookmarkAt(1, "first");
  // The first entry is taken as the notes file, so the test need not know its name. The bookmark
  // above has to be added first, since that puts the file there.
  const auto files = fs::directory_iterator(NotesDir());
  const std::string notes = files->path().string();
  { std::ofstream(notes, std::ios::trunc) << "{ not json"; }
  Open(folder);
  EXPECT_TRUE(player_.Bookmarks().empty());
  // Drops whatever the reopening reported, so the one message counted below comes from adding the
  // bookmark.
  window_.messages.clear();
  BookmarkAt(2, "second");
  EXPECT_EQ(ReadText(notes), "{ not json");
  ASSERT_EQ(window_.messages.size(), 1u);
  EXPECT_EQ(window_.messages[0].Text, texts::BookmarksNotKeptText);
  EXPECT_NE(window_.messages[0].Details.find(notes), std::string::npos);
}

TEST_F(BookmarksTest, ASnapshotIsRememberedWithTheDigestOfItsBytes) {
  const std::string folder = WriteGoodRecording(3);
  Open(folder);
  player_.StepForward();
  player_.TakeSnapshot();
  ASSERT_EQ(player_.MadeOutputs().size(), 1u);
  // A copy, because the recording is opened again below and the list read back is compared with
  // this value.
  const jobs::MadeOutput made = player_.MadeOutputs()[0];
  EXPECT_EQ(made.Kind, "snapshot");
  EXPECT_EQ(made.Path, player_.Context().CaptureDir + "100401_090001_1.jpg");
  EXPECT_EQ(made.From, 1);
  EXPECT_EQ(made.To, 1);
  // The expected digest is taken from the frame's picture in the recording, so a match means the
  // snapshot holds those bytes unchanged.
  const auto picture = FramePicture(1);
  EXPECT_EQ(made.Sha256, jobs::HexOf(*os::Sha256Of(picture)));
  Open(folder);  // read back from the data folder
  ASSERT_EQ(player_.MadeOutputs().size(), 1u);
  EXPECT_EQ(player_.MadeOutputs()[0], made);
}

TEST_F(BookmarksTest, ExportedBookmarksComeBackIntoAnotherRecording) {
  Open(WriteGoodRecording(6, "first"));
  BookmarkAt(4, "gate");
  BookmarkAt(1, "door");
  const std::string file = root_ + "marks.json";
  ASSERT_TRUE(player_.ExportBookmarks(file).Ok());
  EXPECT_FALSE(player_.ExportBookmarks(file).Ok());  // never over a file
  Open(WriteGoodRecording(6, "second"));
  const auto imported = player_.ImportBookmarks(file);
  ASSERT_TRUE(imported.Ok()) << imported.Error();
  EXPECT_EQ(*imported, 2u);
  EXPECT_EQ(Frames(player_.Bookmarks()), (std::vector<std::int32_t>{1, 4}));
  // Three frames are numbered 0 to 2: the bookmark at 1 would fit and the one at 4 does not. The
  // import is all or nothing, so neither is taken.
  Open(WriteGoodRecording(3, "short"));
  EXPECT_FALSE(player_.ImportBookmarks(file).Ok());  // frame 4 is not in it
  EXPECT_TRUE(player_.Bookmarks().empty());
}

TEST_F(BookmarksTest, TheEventListHoldsTheBookmarksInFrameOrder) {
  Open(WriteGoodRecording(8));
  // Added after frame 6, yet expected as the first row.
  BookmarkAt(6, "b");
  BookmarkAt(2, "a");
  const auto rows = player_.EventListRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Frame, 2);
  EXPECT_EQ(rows[0].What, EventListRow::Bookmark);
  EXPECT_EQ(rows[0].When, "2010/04/01 09:00:02");
  EXPECT_EQ(rows[0].Detail, "a");
  EXPECT_EQ(rows[1].Frame, 6);
}

TEST_F(BookmarksTest, TheEventListHoldsEventsDamagedFramesAndBreaksWithTheBookmarks) {
  using namespace std::chrono_literals;
  const recording::StampTime start = std::chrono::sys_days{std::chrono::year{2010} / 4 / 1} + 9h;
  const std::string folder = WriteGoodRecording(20);
  Open(folder);
  BookmarkAt(7, "seven");
  // Change in frames 3 to 5, frame 10 skipped as bad.
  auto scan = std::make_shared<jobs::ActivityScan>();
  scan->Span = {0, 19};
  const jobs::CellGrid grid = jobs::CellGrid::For(352, 288);
  scan->Track.SetGrid(grid);
  std::vector<std::uint64_t> quiet(static_cast<std::size_t>(grid.MapWords())), changed = quiet;
  changed[0] = 0b11;
  // Add takes no frame number, so each frame needs its call in order, the skipped frame 10
  // included; leaving one out would shift all later frames.
  for (int n = 0; n < 20; ++n) {
    const auto state = n == 0 ? jobs::FrameActivity::First : n == 10 ? jobs::FrameActivity::Skipped
                                                                       : jobs::FrameActivity::Compared;
    scan->Track.Add(start + std::chrono::seconds(n), state, n >= 3 && n <= 5 ? changed : quiet);
  }
  scan->Skipped.Add(10, "record_0.tag: slot 10", "not a valid frame slot", start + 10s);
  player_.UseActivity(scan, folder + "record_0.tag");
  // Frames 16 on stamped a minute later: one break.
  auto index = std::make_shared<recording::StampIndex>();
  // Frame 15 stays at 15 s and frame 16 lands on 76 s, a gap of 61 s. Only this index has the
  // jump; the scan's stamps run on evenly.
  for (int n = 0; n < 20; ++n) index->Add(start + std::chrono::seconds(n < 16 ? n : n + 60));
  player_.UseStampIndex(index, folder + "record_0.tag");

  const auto rows = player_.EventListRows();
  std::vector<std::pair<EventListRow::Kind, std::int32_t>> listed;
  for (const auto& row : rows) listed.push_back({row.What, row.Frame});
  // Rows of all four kinds are merged by frame. The change in frames 3 to 5 makes one row at its
  // first frame, not three.
  EXPECT_EQ(listed, (std::vector<std::pair<EventListRow::Kind, std::int32_t>>{
                        {EventListRow::Activity, 3}, {EventListRow::Bookmark, 7}, {EventListRow::Damaged, 10},
                        {EventListRow::Break, 16}}));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].When, "2010/04/01 09:00:03");
  EXPECT_EQ(rows[2].Detail, "第 10 至 10 帧: not a valid frame slot");
  EXPECT_EQ(rows[3].When, "2010/04/01 09:01:16");
  EXPECT_EQ(rows[3].Detail, "中断 " + recording::DurationText(61));  // 09:00:15 to 09:01:16
}

}  // namespace
}  // namespace kesto::player::testing
