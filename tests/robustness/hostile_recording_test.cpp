// Hostile and damaged recordings opened in the real main window: each row
// says what the user sees after the Open command and after jumping to the
// frame the damage is in, and then the controls are run over the recording.
// Nothing may crash or hang, and nothing may be written into the recording,
// the snapshot folder or beside the temporary picture.
#include <sys/stat.h>
#include <unistd.h>

#include <QTest>
#include <functional>

#include "tests/robustness/folder_state.h"
#include "tests/robustness/hostile_slots.h"
#include "tests/ui/window_fixture.h"

namespace kesto::robustness {
namespace {

using writer::JpegKind;
using writer::IndexSpec;
using writer::SingleFileIndex;
using writer::SlotSpec;

const std::string Incomplete = "[录像文件系统不完整！] ";
const std::string Unknown = "[文件无法识别！] ";
// What the window shows after opening a good five-frame set as a single file
// or as a set, and what it shows when no frame could be read.
const std::string FiveFrames = "last=4 frame=0 2010/04/01 09:00:00";
const std::string NothingShown = "last=0 frame=------- ----/--/-- --:--:--";

void WriteSet(const std::string& folder, const IndexSpec& index, const std::vector<SlotSpec>& frames) {
  ASSERT_TRUE(writer::WriteIndex(folder, index));
  ASSERT_TRUE(writer::WriteDataFile(writer::DataFilePath(folder, 0), frames));
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  ASSERT_TRUE(writer::WriteFile(path, bytes));
}

std::vector<std::uint8_t> IndexBytes(const IndexSpec& index) { return writer::EncodeIndex(index); }

IndexSpec With(IndexSpec index, const std::function<void(IndexSpec&)>& change) {
  change(index);
  return index;
}

// Five good frames whose slot 2 is replaced.
std::vector<SlotSpec> FiveWithSlot2(const SlotSpec& slot) {
  std::vector<SlotSpec> frames = GoodSlots(5);
  frames[2] = slot;
  return frames;
}

void ReplaceWithFifo(const std::string& path) {
  std::filesystem::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
}

void ReplaceWithSymlink(const std::string& path, const std::string& target) {
  std::filesystem::remove(path);
  std::filesystem::create_symlink(target, path);
}

struct HostileRow {
  const char* name;
  // Writes the recording into the folder (ending in '/'); the user picks
  // its "record_0.tag".
  std::function<void(const std::string& folder)> write;
  std::string opened;  // boxes, then the last frame number and the frame shown
  int probe;           // frame the user then jumps to; -1 for none
  // The frame shown after the jump, and whether the picture changed or was
  // dimmed under the note that it cannot be shown.
  std::string probed;
  bool unreadableByMode = false;  // relies on a mode that root ignores
};

std::string JoinName(const ::testing::TestParamInfo<HostileRow>& info) { return info.param.name; }

const HostileRow RecordingRows[] = {
    // --- index.cfg -------------------------------------------------------------
    {"IndexEmpty",
     [](const std::string& f) {
       WriteSet(f, SingleFileIndex(5), GoodSlots(5));
       WriteBytes(f + "index.cfg", {});
     },
     Incomplete + FiveFrames, 4, "frame=4 2010/04/01 09:00:04 picture=new"},
    {"IndexCutTo40Bytes",
     [](const std::string& f) {
       WriteSet(f, SingleFileIndex(5), GoodSlots(5));
       auto bytes = IndexBytes(SingleFileIndex(5));
       bytes.resize(40);
       WriteBytes(f + "index.cfg", bytes);
     },
     Incomplete + FiveFrames, 4, "frame=4 2010/04/01 09:00:04 picture=new"},
    {"IndexAllZero",
     [](const std::string& f) {
       WriteSet(f, SingleFileIndex(5), GoodSlots(5));
       WriteBytes(f + "index.cfg", std::vector<std::uint8_t>(64, 0));
     },
     Incomplete + FiveFrames, 4, "frame=4 2010/04/01 09:00:04 picture=new"},
    {"IndexAllFF",
     [](const std::string& f) {
       WriteSet(f, SingleFileIndex(5), GoodSlots(5));
       WriteBytes(f + "index.cfg", std::vector<std::uint8_t>(64, 0xFF));
     },
     Incomplete + FiveFrames, 4, "frame=4 2010/04/01 09:00:04 picture=new"},
    {"FileCount0", [](const std::string& f) { WriteSet(f, With(SingleFileIndex(5), [](auto& i) { i.FileCount = 0; }), GoodSlots(5)); },
     Incomplete + FiveFrames, 4, "frame=4 2010/04/01 09:00:04 picture=new"},
    {"FileCount5", [](const std::string& f) { WriteSet(f, With(SingleFileIndex(5), [](auto& i) { i.FileCount = 5; }), GoodSlots(5)); },
     Incomplete + FiveFrames, 4, "frame=4 2010/04/01 09:00:04 picture=new"},
    {"CurrentFileIsFileCount",
     [](const std::string& f) { WriteSet(f, With(SingleFileIndex(5), [](auto& i) { i.CurrentFile = 1; }), GoodSlots(5)); },
     Incomplete + FiveFrames, 4, "frame=4 2010/04/01 09:00:04 picture=new"},
    // The largest count the format allows opens; the file holds only five.
    {"SlotCount131072", [](const std::string& f) { WriteSet(f, SingleFileIndex(131072), GoodSlots(5)); },
     "last=131071 frame=0 2010/04/01 09:00:00", 131071, "frame=131071 ----/--/-- --:--:-- picture=unavailable"},
    // No frames by the index: the window says so with its last frame 0, and
    // frame 0 is shown when a slot holds it.
    {"WritePosition0",
     [](const std::string& f) { WriteSet(f, With(SingleFileIndex(5), [](auto& i) { i.WritePosition = 0; }), GoodSlots(5)); },
     "last=0 frame=0 2010/04/01 09:00:00", -1, ""},
    {"SlotCount0", [](const std::string& f) { WriteSet(f, SingleFileIndex(0), GoodSlots(5)); },
     "last=0 frame=0 ----/--/-- --:--:--", -1, ""},
    {"WrappedRingSmallerThanItsGuard",
     [](const std::string& f) { WriteSet(f, With(SingleFileIndex(5), [](auto& i) { i.FilledCount = 1; i.WritePosition = 0; }), GoodSlots(5)); },
     "last=0 frame=0 2010/04/01 09:00:00", -1, ""},
    {"SlotCount131073",
     [](const std::string& f) {
       WriteSet(f, With(SingleFileIndex(5), [](auto& i) { i.SlotCount[0] = 131073; }), GoodSlots(5));
     },
     Incomplete + FiveFrames, 4, "frame=4 2010/04/01 09:00:04 picture=new"},
    {"WritePositionMax",
     [](const std::string& f) {
       WriteSet(f, With(SingleFileIndex(5), [](auto& i) { i.WritePosition = 0xFFFFFFFF; }), GoodSlots(5));
     },
     Incomplete + FiveFrames, 4, "frame=4 2010/04/01 09:00:04 picture=new"},
    // In a wrapped ring the write position only marks the oldest frame: at
    // its maximum no slot of the current file is left, so frame 0 is the
    // first slot of the next file (here the same one, the ring has one file).
    {"WrappedWritePositionMax",
     [](const std::string& f) {
       WriteSet(f, With(SingleFileIndex(10), [](auto& i) { i.FilledCount = 1; i.WritePosition = 0xFFFFFFFF; }),
                GoodSlots(10));
     },
     "last=3 frame=0 2010/04/01 09:00:00", 3, "frame=3 2010/04/01 09:00:03 picture=new"},
    {"FilledCountMax",
     [](const std::string& f) {
       WriteSet(f, With(SingleFileIndex(10), [](auto& i) { i.FilledCount = 0xFFFF; i.WritePosition = 2; }),
                GoodSlots(10));
     },
     "last=3 frame=0 2010/04/01 09:00:07", 3, "frame=3 2010/04/01 09:00:00 picture=new"},
    {"IndexIsAFifo",
     [](const std::string& f) {
       WriteSet(f, SingleFileIndex(5), GoodSlots(5));
       ReplaceWithFifo(f + "index.cfg");
     },
     Incomplete + FiveFrames, 4, "frame=4 2010/04/01 09:00:04 picture=new"},
    {"IndexIsDevZero",
     [](const std::string& f) {
       WriteSet(f, SingleFileIndex(5), GoodSlots(5));
       ReplaceWithSymlink(f + "index.cfg", "/dev/zero");
     },
     Incomplete + FiveFrames, 4, "frame=4 2010/04/01 09:00:04 picture=new"},

    // --- data files ----------------------------------------------------------------
    {"DataFileShorterThanCount", [](const std::string& f) { WriteSet(f, SingleFileIndex(10), GoodSlots(5)); },
     "last=9 frame=0 2010/04/01 09:00:00", 7, "frame=7 ----/--/-- --:--:-- picture=unavailable"},
    {"DataFileEmpty",
     [](const std::string& f) {
       WriteSet(f, SingleFileIndex(5), {});
     },
     "last=4 frame=0 ----/--/-- --:--:--", 4, "frame=4 ----/--/-- --:--:-- picture=unavailable"},
    {"SecondDataFileMissing",
     [](const std::string& f) {
       WriteSet(f, With(SingleFileIndex(5), [](auto& i) { i.FileCount = 2; i.CurrentFile = 1; i.SlotCount[1] = 5; i.WritePosition = 5; }),
                GoodSlots(5));
     },
     Incomplete + FiveFrames, 4, "frame=4 2010/04/01 09:00:04 picture=new"},
    {"SecondDataFileIsAFifo",
     [](const std::string& f) {
       WriteSet(f, With(SingleFileIndex(5), [](auto& i) { i.FileCount = 2; i.CurrentFile = 1; i.SlotCount[1] = 5; i.WritePosition = 5; }),
                GoodSlots(5));
       ASSERT_EQ(::mkfifo(writer::DataFilePath(f, 1).c_str(), 0600), 0);
     },
     Incomplete + FiveFrames, 4, "frame=4 2010/04/01 09:00:04 picture=new"},
    {"PickedDataFileIsAFifo",
     [](const std::string& f) {
       WriteSet(f, SingleFileIndex(5), {});
       ReplaceWithFifo(writer::DataFilePath(f, 0));
     },
     Unknown + NothingShown, -1, ""},
    {"PickedDataFileIsAFolder",
     [](const std::string& f) {
       WriteSet(f, SingleFileIndex(5), {});
       std::filesystem::remove(writer::DataFilePath(f, 0));
       std::filesystem::create_directory(writer::DataFilePath(f, 0));
     },
     Unknown + NothingShown, -1, ""},
    {"PickedDataFileIsDevZero",
     [](const std::string& f) {
       WriteSet(f, SingleFileIndex(5), {});
       ReplaceWithSymlink(writer::DataFilePath(f, 0), "/dev/zero");
     },
     Unknown + NothingShown, -1, ""},
    {"PickedDataFileIsADanglingLink",
     [](const std::string& f) {
       WriteSet(f, SingleFileIndex(5), {});
       ReplaceWithSymlink(writer::DataFilePath(f, 0), f + "gone.tag");
     },
     Unknown + NothingShown, -1, ""},
    {"PickedDataFileUnreadable",
     [](const std::string& f) {
       WriteSet(f, SingleFileIndex(5), GoodSlots(5));
       ::chmod(writer::DataFilePath(f, 0).c_str(), 0);
     },
     Unknown + NothingShown, -1, "", true},

    // --- slots (the damage is in slot 2, frame 2) --------------------------------------
    {"SlotBadMagic",
     [](const std::string& f) {
       SlotSpec slot = GoodSlot(2);
       slot.Magic = 0x1234;
       WriteSet(f, SingleFileIndex(5), FiveWithSlot2(slot));
     },
     FiveFrames, 2, "frame=2 ----/--/-- --:--:-- picture=unavailable"},
    {"SlotAllZero",
     [](const std::string& f) {
       SlotSpec slot;
       slot.Raw = std::vector<std::uint8_t>(recording::SlotBytes, 0);
       WriteSet(f, SingleFileIndex(5), FiveWithSlot2(slot));
     },
     FiveFrames, 2, "frame=2 ----/--/-- --:--:-- picture=unavailable"},
    {"SlotIsABareJpeg",
     [](const std::string& f) {
       SlotSpec slot;
       slot.Raw = GoodSlot(2).Jpeg;
       WriteSet(f, SingleFileIndex(5), FiveWithSlot2(slot));
     },
     FiveFrames, 2, "frame=2 ----/--/-- --:--:-- picture=unavailable"},
    {"SlotJpegLength65536",
     [](const std::string& f) {
       SlotSpec slot = GoodSlot(2);
       slot.JpegLength = 65536;
       WriteSet(f, SingleFileIndex(5), FiveWithSlot2(slot));
     },
     FiveFrames, 2, "frame=2 ----/--/-- --:--:-- picture=unavailable"},
    // The header is good, so the new frame number shows; its data cannot be
    // read because the file ends first.
    {"LastSlotJpegLength65535PastTheEnd",
     [](const std::string& f) {
       std::vector<SlotSpec> frames = GoodSlots(5);
       frames[4].JpegLength = 65535;
       WriteSet(f, SingleFileIndex(5), frames);
     },
     FiveFrames, 4, "frame=4 ----/--/-- --:--:-- picture=unavailable"},
    // Inside the file the same length reads on into the next slots; libjpeg
    // stops at the picture's end marker.
    {"SlotJpegLength65535IntoNextSlots",
     [](const std::string& f) {
       SlotSpec slot = GoodSlot(2);
       slot.JpegLength = 65535;
       WriteSet(f, SingleFileIndex(5), FiveWithSlot2(slot));
     },
     FiveFrames, 2, "frame=2 2010/04/01 09:00:02 picture=new"},
    // An empty picture loads but cannot be drawn: the stamp is the new
    // frame's, the picture stays the one before.
    {"SlotJpegLength0",
     [](const std::string& f) {
       SlotSpec slot = GoodSlot(2);
       slot.Jpeg.clear();
       WriteSet(f, SingleFileIndex(5), FiveWithSlot2(slot));
     },
     FiveFrames, 2, "frame=2 2010/04/01 09:00:02 picture=unavailable"},
    {"SlotDataIsNotAJpeg",
     [](const std::string& f) { WriteSet(f, SingleFileIndex(5), FiveWithSlot2(SlotWithJpeg(2, std::vector<std::uint8_t>(5000, 0x5A)))); },
     FiveFrames, 2, "frame=2 2010/04/01 09:00:02 picture=unavailable"},
    {"JpegClaims65535x65535",
     [](const std::string& f) {
       WriteSet(f, SingleFileIndex(5), FiveWithSlot2(SlotWithJpeg(2, ClaimingJpeg(JpegKind::Baseline420, 65535, 65535))));
     },
     FiveFrames, 2, "frame=2 2010/04/01 09:00:02 picture=unavailable"},
    {"JpegClaims8000x8000Baseline",
     [](const std::string& f) {
       WriteSet(f, SingleFileIndex(5), FiveWithSlot2(SlotWithJpeg(2, ClaimingJpeg(JpegKind::Baseline420, 8000, 8000))));
     },
     FiveFrames, 2, "frame=2 2010/04/01 09:00:02 picture=new"},
    // All coefficients of a progressive picture are kept while it decodes;
    // for 8000 x 8000 that is beyond the decoder's memory cap.
    {"JpegClaims8000x8000Progressive",
     [](const std::string& f) {
       WriteSet(f, SingleFileIndex(5), FiveWithSlot2(SlotWithJpeg(2, ClaimingJpeg(JpegKind::Progressive, 8000, 8000))));
     },
     FiveFrames, 2, "frame=2 2010/04/01 09:00:02 picture=unavailable"},
    {"JpegCutInHalf",
     [](const std::string& f) {
       std::vector<std::uint8_t> jpeg = GoodSlot(2).Jpeg;
       jpeg.resize(jpeg.size() / 2);
       WriteSet(f, SingleFileIndex(5), FiveWithSlot2(SlotWithJpeg(2, jpeg)));
     },
     FiveFrames, 2, "frame=2 2010/04/01 09:00:02 picture=new"},
};

class HostileRecordingTest : public ui::testing::WindowTest, public ::testing::WithParamInterface<HostileRow> {
 protected:
  // The boxes shown since the last call, then what the window shows.
  std::string Answer() {
    std::string answer;
    for (const auto& box : boxes_.Records()) {
      EXPECT_EQ(box.icon, desktop::MessageIcon::Error) << box.text.toStdString();
      answer += "[" + box.text.toStdString() + "] ";
    }
    boxes_.Clear();
    return answer + "last=" + form1_->Label5->text().toStdString() + " " + FrameShown();
  }

  std::string FrameShown() const {
    return "frame=" + form1_->Label1->text().toStdString() + " " + form1_->Label2->text().toStdString() + " " +
           form1_->Label3->text().toStdString();
  }

  // Every control the user can reach, over the whole recording.
  void Tour() {
    QTest::mouseClick(form1_->BitBtn5, Qt::LeftButton);
    QTest::mouseClick(form1_->BitBtn5, Qt::LeftButton);
    QTest::mouseClick(form1_->BitBtn4, Qt::LeftButton);
    form1_->TrackBar1->setFocus();
    QTest::keyClick(form1_->TrackBar1, Qt::Key_End);
    QTest::keyClick(form1_->TrackBar1, Qt::Key_Home);
    form1_->SetJumpText("9999999");  // beyond every recording here: resets
    form1_->TrackBar2->SetPosition(form1_->TrackBar2->Maximum());  // fastest
    QTest::mouseClick(form1_->BitBtn2, Qt::LeftButton);              // plays to the end or a bad frame
    form1_->N10->trigger();
    QCoreApplication::processEvents();
    boxes_.Clear();
  }
};

TEST_P(HostileRecordingTest, ShowsAClearAnswerAndWritesNothing) {
  const HostileRow& row = GetParam();
  if (row.unreadableByMode && ::geteuid() == 0) GTEST_SKIP() << "root reads a file of mode 000 all the same";
  const std::string folder = root_ + "rec/";
  std::filesystem::create_directories(folder);
  row.write(folder);
  if (::testing::Test::HasFatalFailure()) return;
  const FolderState recording = FolderState::Of(folder);

  Open(folder);
  const std::string opened = Answer();
  std::printf("[ answer   ] %s: %s\n", row.name, opened.c_str());
  EXPECT_EQ(opened, row.opened);

  if (row.probe >= 0) {
    const QImage before = form1_->Image1->Surface();
    form1_->SetJumpText(std::to_string(row.probe));
    const std::string picture = !form1_->Image1->UnavailableText().isEmpty() ? " picture=unavailable"
                                : form1_->Image1->Surface() == before       ? " picture=kept"
                                                                            : " picture=new";
    const std::string probed = FrameShown() + picture;
    std::printf("[ answer   ] %s, frame %d: %s\n", row.name, row.probe, probed.c_str());
    EXPECT_EQ(probed, row.probed);
    EXPECT_TRUE(boxes_.Records().empty());
  }
  if (Player().Context().State == player::StateLoaded) Tour();

  const FolderState after = FolderState::Of(folder);
  EXPECT_TRUE(after == recording) << after.DifferencesFrom(recording);
  EXPECT_FALSE(std::filesystem::exists(root_ + "capture"));  // made by a snapshot alone
  for (const auto& entry : std::filesystem::directory_iterator(root_ + "tmp")) {
    EXPECT_EQ(entry.path().filename(), "tmp.jpg");
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileRecordingTest, ::testing::ValuesIn(RecordingRows), JoinName);

}  // namespace
}  // namespace kesto::robustness
