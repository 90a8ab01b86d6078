// bookmarks, run as a user would run it: add, list (as lines and as JSON),
// remove, export and import; a frame without a readable slot or a
// bookmark that is not there refused with status 1 and the reason; kept in
// the user's data folder, never beside the recording.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/environment.h"
#include "tests/support/still_scene.h"
#include "tests/tools/tag_runner.h"

namespace kesto::tag {
namespace {

namespace fs = std::filesystem;
using testing::Outcome;
using testing::RunTag;
using testing::TempFolder;

// Runs the bookmarks command on a fresh ten-frame recording for each test. Bookmarks go to a
// temporary data folder, so a test neither sees nor changes those of the user running it.
class BookmarksCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    kesto::testing::StillScene scene;
    auto slots = kesto::testing::StillSceneSlots(scene, 10);
    // Slot 3 loses its magic and so holds no readable frame; the refusal of "add 3" below depends
    // on it.
    slots[3].Magic = 0;
    ASSERT_TRUE(kesto::testing::WriteStillRecording(folder_.Path(), slots));
  }
  // Puts the command and the recording's folder before the arguments, so Run({"add", "1", "door"})
  // becomes "bookmarks FOLDER add 1 door" and Run({}) is the plain listing.
  Outcome Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"bookmarks", folder_.Path()});
    return RunTag(scratch_, arguments);
  }

  TempFolder folder_, scratch_, data_;
  // Must stay declared after data_: members are initialized in declaration order, and this one
  // reads data_'s path.
  kesto::testing::ScopedVariable dataHome_{"XDG_DATA_HOME", data_.Path()};
};

TEST_F(BookmarksCommand, AddListRemoveAndAnswerAsJson) {
  EXPECT_EQ(Run({}).Out, "");
  const Outcome added = Run({"add", "6", "a man at the gate"});
  EXPECT_EQ(added.Exit, 0) << added.Err;
  ASSERT_EQ(Run({"add", "1", "door"}).Exit, 0);
  const Outcome listed = Run({});
  EXPECT_EQ(listed.Exit, 0);
  // Frame 6 was added before frame 1, so this order shows the list sorted by frame, not by time of
  // adding.
  EXPECT_EQ(listed.Out, "frame 1  2010-04-01 09:00:00  door\nframe 6  2010-04-01 09:00:01  a man at the gate\n");
  const Outcome json = Run({"--json"});
  // The match stops at "created":, leaving that field's value unchecked.
  EXPECT_NE(json.Out.find(R"({"frame":6,"stamp":"2010-04-01 09:00:01","note":"a man at the gate","created":)"),
            std::string::npos)
      << json.Out;

  EXPECT_EQ(Run({"remove", "1"}).Exit, 0);
  EXPECT_EQ(Run({}).Out, "frame 6  2010-04-01 09:00:01  a man at the gate\n");
  // In the data folder alone; the recording's folder as it was.
  EXPECT_EQ(std::distance(fs::directory_iterator(data_ / "kesto-player"), fs::directory_iterator()), 1);
  for (const auto& entry : fs::directory_iterator(folder_.Path())) {
    EXPECT_EQ(entry.path().extension() == ".tag" || entry.path().filename() == "index.cfg", true) << entry.path();
  }
}

TEST_F(BookmarksCommand, RefusalsSayWhy) {
  // Status 1 is for a well-formed request this recording cannot meet, status 2 for a wrong command
  // line. With ten slots, frame 10 is the first number out of range.
  const struct {
    std::vector<std::string> Arguments;
    int Exit;
    const char* Says;
  } cases[] = {
      {{"add", "3", "x"}, 1, "no readable frame there"},
      {{"add", "10", "x"}, 1, "outside 0 to 9"},
      {{"remove", "4"}, 1, "no bookmark at frame 4"},
      {{"add", "four", "x"}, 2, "not a whole number"},
      {{"add", "4"}, 2, "a frame number and a note"},
      {{"rename", "4"}, 2, "list, add, remove, export or import"},
  };
  for (const auto& [arguments, exit, says] : cases) {
    // Reads two words, so each case needs at least two arguments.
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    const Outcome run = Run(arguments);
    EXPECT_EQ(run.Exit, exit);
    EXPECT_NE(run.Err.find(says), std::string::npos) << run.Err;
  }
  // None of the refused adds may have left a bookmark behind.
  EXPECT_EQ(Run({}).Out, "");
}

TEST_F(BookmarksCommand, ExportedBookmarksImportIntoAnotherRecording) {
  ASSERT_EQ(Run({"add", "2", "two"}).Exit, 0);
  const std::string file = scratch_ / "marks.json";
  ASSERT_EQ(Run({"export", file}).Exit, 0);
  EXPECT_EQ(Run({"export", file}).Exit, 1);  // never over a file

  TempFolder other;
  kesto::testing::StillScene scene;
  scene.Seed = 7;
  ASSERT_TRUE(kesto::testing::WriteStillRecording(other.Path(), kesto::testing::StillSceneSlots(scene, 10)));
  // Empty before the import, so the bookmark listed afterwards can only have come from the
  // exported file.
  EXPECT_EQ(RunTag(scratch_, {"bookmarks", other.Path()}).Out, "");
  ASSERT_EQ(RunTag(scratch_, {"bookmarks", other.Path(), "import", file}).Exit, 0);
  EXPECT_EQ(RunTag(scratch_, {"bookmarks", other.Path()}).Out, "frame 2  2010-04-01 09:00:00  two\n");
}

}  // namespace
}  // namespace kesto::tag
