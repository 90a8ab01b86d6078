// The recording check from the main window: it runs beside the window and
// leads back to the frames it lists.
#include <QApplication>
#include <QTableWidget>

#include "tests/support/frame_slots.h"
#include "ui/check_window.h"
#include "window_fixture.h"

namespace kesto::ui::testing {
namespace {

class CheckWindowTest : public WindowTest {
 protected:
  // A gap of a minute before frame 4, frame 5 bad, a step back before frame 8.
  std::string WriteBrokenRecording() {
    auto frames = kesto::testing::SlotsStampedAt({0, 1, 2, 3, 63, 64, 65, 66, 20, 21});
    frames[5].Magic = 0;
    const std::string folder = root_ + "broken/";
    fs::create_directories(folder);
    EXPECT_TRUE(writer::WriteIndex(folder, writer::SingleFileIndex(static_cast<std::uint32_t>(frames.size()))));
    EXPECT_TRUE(writer::WriteDataFile(writer::DataFilePath(folder, 0), frames));
    return folder;
  }

  CheckWindow* RunCheck() {
    form1_->CheckItem->trigger();
    CheckWindow* check = form1_->Checker();
    if (check == nullptr) return nullptr;
    EXPECT_TRUE(QTest::qWaitFor([check] { return check->Finished(); }, 5000));
    return check;
  }
};

TEST_F(CheckWindowTest, CountsBreaksAndDamagedFramesAndLeadsBackToThem) {
  Open(WriteBrokenRecording());
  EXPECT_EQ(form1_->N3->actions().at(2), form1_->CheckItem);
  EXPECT_EQ(form1_->CheckItem->text(), "检查录像…");
  CheckWindow* check = RunCheck();
  ASSERT_NE(check, nullptr);
  EXPECT_TRUE(check->isVisible());
  EXPECT_EQ(check->windowTitle(), "检查录像");
  EXPECT_EQ(check->Summary->text(), "正常 9 帧，损坏 1 帧，无法读取 0 帧");
  EXPECT_EQ(check->Progress->value(), check->Progress->maximum());

  ASSERT_EQ(check->Table->rowCount(), 3);
  const QStringList expected[] = {{"4", "2010/04/01 09:01:03", "间隔", "1 min 00 s"},
                                  {"8", "2010/04/01 09:00:20", "倒退", "43 s"},
                                  {"5", "≈ 2010/04/01 09:01:04", "损坏", ""}};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      EXPECT_EQ(check->Table->item(row, column)->text(), expected[row][column]) << row << "," << column;
    }
  }

  // Double-clicking a row shows its frame in the main window.
  emit check->Table->cellDoubleClicked(1, 0);
  EXPECT_EQ(Player().Context().CurrentFrame, 8);
  EXPECT_EQ(FrameText(), "8");

  // A click on the strip at the end of the axis shows the last frame there.
  check->Strip->resize(400, 28);
  QTest::mouseClick(check->Strip, Qt::LeftButton, Qt::NoModifier, QPoint(check->Strip->XOf(check->Check().End), 14));
  EXPECT_EQ(Player().Context().CurrentFrame, 7);
  EXPECT_TRUE(boxes_.Records().empty());
}

TEST_F(CheckWindowTest, WithoutARecordingItSaysNotLoadedAndClosingStopsTheCheck) {
  form1_->CheckItem->trigger();
  EXPECT_EQ(form1_->Checker(), nullptr);
  ASSERT_EQ(boxes_.Records().size(), 1u);
  EXPECT_EQ(boxes_.Records()[0].text, "你还没加载文件呢！");

  Open(WriteRecording(300, 300));
  form1_->CheckItem->trigger();
  CheckWindow* check = form1_->Checker();
  ASSERT_NE(check, nullptr);
  check->close();  // waits for the check's thread
  EXPECT_FALSE(check->isVisible());
  // The main window went on meanwhile.
  QTest::mouseClick(form1_->BitBtn5, Qt::LeftButton);
  EXPECT_EQ(Player().Context().CurrentFrame, 1);
}

}  // namespace
}  // namespace kesto::ui::testing
