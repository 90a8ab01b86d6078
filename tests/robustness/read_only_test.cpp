// The player never changes a recording: after a session of every command the
// main window offers, each file of the recording holds the same bytes under
// the same modification time, and nothing was added to or removed from its
// folder. The recording's files are held open read-only the whole time.
#include <fcntl.h>
#include <unistd.h>

#include <QTest>

#include "tests/robustness/folder_state.h"
#include "tests/robustness/hostile_slots.h"
#include "tests/support/ring_index.h"
#include "tests/ui/window_fixture.h"

namespace kesto::robustness {
namespace {

namespace fs = std::filesystem;

// A wrapped ring of four files of 16 slots, the recorder writing file 1 at
// slot 5: its frames run through all four files.
std::string WriteRing(const std::string& folder) {
  fs::create_directories(folder);
  EXPECT_TRUE(writer::WriteIndex(folder, testing::WrappedRing(1, 5, 16)));
  for (int file = 0; file < 4; ++file) {
    EXPECT_TRUE(writer::WriteDataFile(writer::DataFilePath(folder, file), 16,
                                      [&](std::uint32_t slot) { return GoodSlot(file * 16 + static_cast<int>(slot)); }));
  }
  return folder;
}

// The access modes of this process's open files inside folder.
std::vector<int> AccessModesOfFilesIn(const std::string& folder) {
  std::vector<int> modes;
  const std::string real = fs::canonical(folder).string() + "/";
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = fs::read_symlink(fd.path(), error).string();
    if (error || target.rfind(real, 0) != 0) continue;
    std::ifstream info("/proc/self/fdinfo/" + fd.path().filename().string());
    std::string key;
    std::string value;
    while (info >> key >> value) {
      if (key == "flags:") modes.push_back(static_cast<int>(std::stoul(value, nullptr, 8)) & O_ACCMODE);
    }
  }
  return modes;
}

using ReadOnlyGuaranteeTest = ui::testing::WindowTest;

TEST_F(ReadOnlyGuaranteeTest, ASessionOfEveryCommandLeavesTheRecordingAsItWas) {
  const std::string folder = WriteRing(root_ + "ring/");
  // Files written a moment ago could share their modification time with a
  // later write; a step of the clock makes any write show.
  QTest::qWait(20);
  const FolderState before = FolderState::Of(folder);
  ASSERT_EQ(before.Entries.size(), 5u);

  Open(folder);
  EXPECT_EQ(form1_->Label5->text(), "57");
  // The stamp index and the activity scan read through files of their own
  // while they run, read-only too; once they end, the player's alone stay.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !form1_->ScanningActivity() && !form1_->ReadingStamps(); }, 60000));
  const std::vector<int> modes = AccessModesOfFilesIn(folder);
  EXPECT_EQ(modes.size(), 5u);  // the index and the four data files
  for (int mode : modes) EXPECT_EQ(mode, O_RDONLY);

  form1_->TrackBar2->SetPosition(form1_->TrackBar2->Maximum());  // fastest
  QTest::mouseClick(form1_->BitBtn2, Qt::LeftButton);              // plays to the end
  EXPECT_EQ(form1_->Label1->text(), "57");
  for (int i = 0; i < 3; ++i) QTest::mouseClick(form1_->BitBtn4, Qt::LeftButton);
  QTest::mouseClick(form1_->BitBtn5, Qt::LeftButton);
  form1_->SetJumpText("10");
  form1_->MaskEdit1->setFocus();
  QTest::keyClick(form1_->MaskEdit1, Qt::Key_Home);
  QTest::keyClicks(form1_->MaskEdit1, "0000033");
  EXPECT_EQ(form1_->Label1->text(), "33");
  form1_->TrackBar1->setFocus();
  for (const Qt::Key key : {Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_Right, Qt::Key_Left}) {
    QTest::keyClick(form1_->TrackBar1, key);
  }
  QTest::mouseClick(form1_->Image1, Qt::LeftButton);
  QTest::mouseClick(form1_->Image1, Qt::LeftButton);
  form1_->N10->trigger();
  QCoreApplication::processEvents();
  form1_->GetPlayer().OpenPath(folder + "record_2.tag");  // the same set, picked by another file
  QTest::mouseClick(form1_->BitBtn5, Qt::LeftButton);

  ASSERT_EQ(boxes_.Records().size(), 2u);  // the two snapshot confirmations
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ + "capture"), fs::directory_iterator()), 2);
  const FolderState after = FolderState::Of(folder);
  EXPECT_TRUE(after == before) << after.DifferencesFrom(before);
}

}  // namespace
}  // namespace kesto::robustness
