// Places the program writes to, spoiled: the snapshot folder, the folder of
// the temporary picture and the clock-sync volume may be a file, read-only
// or gone. Each row says what the user is told, and nothing may be written
// anywhere else.
#include <QTest>
#include <functional>
#include <memory>
#include <optional>

#include "tests/robustness/folder_state.h"
#include "tests/robustness/hostile_slots.h"
#include "tests/support/read_only_folder.h"
#include "tests/ui/window_fixture.h"

namespace kesto::robustness {
namespace {

namespace fs = std::filesystem;
using kesto::testing::ReadOnlyFolder;

// How a place is spoiled. Returns why it could not be, when it could not.
using Spoil = std::function<std::optional<std::string>(const std::string& place,
                                                       std::unique_ptr<ReadOnlyFolder>& readOnly)>;

std::optional<std::string> MakeAFile(const std::string& place, std::unique_ptr<ReadOnlyFolder>&) {
  fs::remove_all(place);
  if (!writer::WriteFile(place, std::vector<std::uint8_t>{'k', 'e', 'e', 'p'})) return "cannot write " + place;
  return std::nullopt;
}

std::optional<std::string> MakeReadOnly(const std::string& place, std::unique_ptr<ReadOnlyFolder>& readOnly) {
  fs::create_directories(place);
  readOnly = std::make_unique<ReadOnlyFolder>(place);
  if (!readOnly->Active()) return std::string(ReadOnlyFolder::WhyNot());
  return std::nullopt;
}

std::optional<std::string> Remove(const std::string& place, std::unique_ptr<ReadOnlyFolder>&) {
  fs::remove_all(place);
  return std::nullopt;
}

struct PlaceRow {
  const char* name;
  Spoil spoil;
};

const PlaceRow PlaceRows[] = {{"IsAFile", MakeAFile}, {"NotWritable", MakeReadOnly}, {"Removed", Remove}};

std::string RowName(const ::testing::TestParamInfo<PlaceRow>& info) { return info.param.name; }

class HostilePlaceTest : public ui::testing::WindowTest, public ::testing::WithParamInterface<PlaceRow> {
 protected:
  // Spoils place as the row says, keeping the place's state afterwards.
  bool Spoiled(const std::string& place) {
    if (const auto whyNot = GetParam().spoil(place, readOnly_)) {
      skipReason_ = *whyNot;
      return false;
    }
    before_ = FolderState::Of(place);
    return true;
  }

  std::string OpenThreeFrames() {
    const std::string folder = root_ + "rec/";
    fs::create_directories(folder);
    EXPECT_TRUE(writer::WriteIndex(folder, writer::SingleFileIndex(3)));
    EXPECT_TRUE(writer::WriteDataFile(writer::DataFilePath(folder, 0), GoodSlots(3)));
    Open(folder);
    return folder;
  }

  std::string Boxes() {
    std::string text;
    for (const auto& box : boxes_.Records()) {
      text += "[" + box.text.toStdString() + (box.icon == desktop::MessageIcon::Error ? " (error)" : "") + "]";
    }
    boxes_.Clear();
    return text;
  }

  void TearDown() override {
    readOnly_.reset();  // before the fixture removes its folder
    WindowTest::TearDown();
  }

  std::unique_ptr<ReadOnlyFolder> readOnly_;
  std::string skipReason_;
  FolderState before_;
};

TEST_P(HostilePlaceTest, SnapshotFolder) {
  const std::string place = root_ + "capture";
  if (!Spoiled(place)) GTEST_SKIP() << skipReason_;
  OpenThreeFrames();
  ASSERT_EQ(Boxes(), "");
  QTest::mouseClick(form1_->Image1, Qt::LeftButton);
  const std::string answer = Boxes();
  std::printf("[ answer   ] snapshot folder %s: %s\n", GetParam().name, answer.c_str());
  if (std::string(GetParam().name) == "Removed") {
    // The folder is made again, and the snapshot lands in it.
    EXPECT_EQ(answer, "[图片存储于：" + root_ + "capture/100401_090000_1.jpg]");
    EXPECT_TRUE(fs::exists(place + "/100401_090000_1.jpg"));
    return;
  }
  EXPECT_EQ(answer, "[图片保存失败！ (error)]");
  const FolderState after = FolderState::Of(place);
  EXPECT_TRUE(after == before_) << after.DifferencesFrom(before_);
}

TEST_P(HostilePlaceTest, TemporaryFolder) {
  const std::string place = root_ + "tmp";
  if (!Spoiled(place)) GTEST_SKIP() << skipReason_;
  const QImage blank = form1_->Image1->Surface();
  const std::string folder = OpenThreeFrames();
  const FolderState recording = FolderState::Of(folder);

  // The header is read, so the frame number shows; without a temporary
  // picture nothing can be drawn, and the frame reports itself as bad.
  const std::string opened = Boxes() + "frame=" + form1_->Label1->text().toStdString() + " " +
                             form1_->Label2->text().toStdString();
  std::printf("[ answer   ] temporary folder %s, open: %s\n", GetParam().name, opened.c_str());
  EXPECT_EQ(opened, "frame=0 ----/--/--");
  EXPECT_EQ(form1_->Image1->Surface(), blank);

  QTest::mouseClick(form1_->BitBtn5, Qt::LeftButton);
  EXPECT_EQ(form1_->Label2->text(), "----/--/--");
  QTest::mouseClick(form1_->Image1, Qt::LeftButton);
  const std::string snapshot = Boxes();
  std::printf("[ answer   ] temporary folder %s, snapshot: %s\n", GetParam().name, snapshot.c_str());
  EXPECT_EQ(snapshot, "[图片保存失败！ (error)]");
  form1_->N10->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(Boxes(), "");  // the zoom window just stays blank
  EXPECT_EQ(form3_->Image1->Surface().pixelColor(320, 240), QColor(Qt::white));
  // Playback stops at the first frame it cannot show.
  form1_->TrackBar2->SetPosition(form1_->TrackBar2->Maximum());
  QTest::mouseClick(form1_->BitBtn2, Qt::LeftButton);
  EXPECT_EQ(Player().Context().CurrentFrame, 2);

  const FolderState after = FolderState::Of(place);
  EXPECT_TRUE(after == before_) << after.DifferencesFrom(before_);
  EXPECT_TRUE(FolderState::Of(folder) == recording);
  EXPECT_FALSE(fs::exists(root_ + "capture"));  // made by a snapshot alone
}

TEST_P(HostilePlaceTest, ClockSyncVolume) {
  const std::string place = root_ + "card";
  fs::create_directories(place);
  volumes_ = {{ui::testing::Q(place), true}};
  form1_->N4->trigger();
  ASSERT_EQ(form2_->DriverList->currentText(), ui::testing::Q(place));
  // The card goes bad after the list was made, as a pulled card does.
  if (!Spoiled(place)) GTEST_SKIP() << skipReason_;
  QTest::mouseClick(form2_->Button1, Qt::LeftButton);
  ASSERT_EQ(boxes_.Records().size(), 1u);
  EXPECT_EQ(boxes_.Records()[0].caption, "Tavik Player");
  EXPECT_EQ(boxes_.Records()[0].owner, form2_);
  const std::string answer = Boxes();
  std::printf("[ answer   ] clock-sync volume %s: %s\n", GetParam().name, answer.c_str());
  EXPECT_EQ(answer, "[Can't create the file, please check your disc! (error)]");
  const FolderState after = FolderState::Of(place);
  EXPECT_TRUE(after == before_) << after.DifferencesFrom(before_);
  EXPECT_FALSE(fs::exists(place + "/timesync.bin"));
}

INSTANTIATE_TEST_SUITE_P(Places, HostilePlaceTest, ::testing::ValuesIn(PlaceRows), RowName);

// A kernel file system that refuses new files even to root.
using ProcVolumeTest = ui::testing::WindowTest;

TEST_F(ProcVolumeTest, ClockSyncToProcSaysSo) {
  volumes_ = {{"/proc", true}};
  form1_->N4->trigger();
  QTest::mouseClick(form2_->Button1, Qt::LeftButton);
  ASSERT_EQ(boxes_.Records().size(), 1u);
  std::printf("[ answer   ] clock-sync volume /proc: [%s]\n", boxes_.Records()[0].text.toStdString().c_str());
  EXPECT_EQ(boxes_.Records()[0].text, "Can't create the file, please check your disc!");
  EXPECT_EQ(boxes_.Records()[0].icon, desktop::MessageIcon::Error);
  EXPECT_FALSE(fs::exists("/proc/timesync.bin"));
}

}  // namespace
}  // namespace kesto::robustness
