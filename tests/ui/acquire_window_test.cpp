// The verified copy from the main window: its File item, the folder dialog
// starting in Documents, a folder that is not empty refused, the copy
// behind its progress dialog, the done box offering to show the copy, and
// a read error told as a failure, never as done.
#include <QFileDialog>
#include <QSettings>
#include <QStandardPaths>

#include "os/copy_files.h"
#include "player/texts.h"
#include "tests/support/shell_output.h"
#include "tests/ui/folder_openings.h"
#include "tests/ui/window_fixture.h"

namespace kesto::ui::testing {
namespace {

using kesto::testing::ShellOutput;

class AcquireWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    for (const char* folder : {"Documents", "config"}) fs::create_directories(root_ + folder);
    configHome_ = qgetenv("XDG_CONFIG_HOME");
    if (!OwnUserFolders) return;
    std::ofstream(root_ + "config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"" << root_ << "Documents\"\n";
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(root_ + "config"));
    ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), Q(root_ + "Documents"));
  }
  void TearDown() override {
    os::ClearReadFaultsForTesting();
    qputenv("XDG_CONFIG_HOME", configHome_);
    WindowTest::TearDown();
  }

  // Chooses each folder in turn in the folder dialogs the item brings up,
  // noting where each started; how many came.
  std::size_t Acquire(const std::vector<std::string>& folders) {
    DialogAnswers answers;
    for (const std::string& folder : folders) {
      answers.Then<QFileDialog>([this, folder](QFileDialog* dialog) {
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        starts_.push_back(dialog->directory().absolutePath());
        dialog->setDirectory(Q(folder));
        static_cast<QDialog*>(dialog)->accept();
      });
    }
    answers.Then<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    return answers.Run([this] { form1_->AcquireItem->trigger(); });
  }

  std::vector<QString> starts_;
  QByteArray configHome_;
};

TEST_F(AcquireWindowTest, CopiesTheOpenRecordingIntoAnEmptyFolderAndOffersToShowIt) {
  if (!OwnUserFolders) GTEST_SKIP() << NoOwnUserFolders;
  const auto actions = form1_->N2->actions();
  const auto pictures = actions.indexOf(form1_->ExportPicturesItem);
  ASSERT_GE(pictures, 0);
  EXPECT_EQ(actions.indexOf(form1_->AcquireItem), pictures + 1);
  EXPECT_EQ(form1_->AcquireItem->text(), "复制录像并校验…");

  const std::string card = WriteRecording(5, 5);
  Open(card);
  const std::string full = root_ + "Documents", target = root_ + "Documents/case";
  std::ofstream(full + "/letter.txt") << "the user's own";
  fs::create_directories(target);
  FolderOpenings openings;
  boxes_.TakeOffers(true);
  EXPECT_EQ(Acquire({full, target}), 2u);

  EXPECT_EQ(starts_, (std::vector<QString>{Q(root_ + "Documents"), Q(full)}));
  ASSERT_EQ(boxes_.Records().size(), 2u);
  EXPECT_EQ(boxes_.Records()[0].text, "文件夹不是空的：" + Shown(full) + "\n请新建或选择一个空文件夹。");
  EXPECT_EQ(boxes_.Records()[1].text.section('\n', 0, 0), "录像已复制并校验：" + Shown(target));
  EXPECT_EQ(boxes_.Offers()[1], "打开文件夹");
  EXPECT_EQ(openings.Folders, QStringList{Q(target)});
  // The copy is the card's, as sha256sum sees it, recorded by the window
  // program.
  EXPECT_EQ(ShellOutput("cd '" + target + "' && sha256sum -c SHA256SUMS"), "index.cfg: OK\nrecord_0.tag: OK\n");
  EXPECT_NE(ReadText(target + "/acquisition.json").find("\"program\": \"kesto-player\""), std::string::npos);
  EXPECT_EQ(ReadText(full + "/letter.txt"), "the user's own");
}

TEST_F(AcquireWindowTest, AReadErrorIsToldAsAFailureNamingFileAndOffset) {
  const std::string card = WriteRecording(5, 5);
  Open(card);
  os::FailReadsForTesting(card + "record_0.tag", 65536);
  const std::string target = root_ + "Documents/case";
  fs::create_directories(target);
  EXPECT_EQ(Acquire({target}), 1u);
  ASSERT_EQ(boxes_.Records().size(), 1u);
  const auto& box = boxes_.Records()[0];
  EXPECT_EQ(box.icon, desktop::MessageIcon::Error);
  EXPECT_TRUE(box.text.startsWith("复制失败")) << box.text.toStdString();
  EXPECT_EQ(box.details, "record_0.tag: cannot read at offset 65536: Input/output error");
  EXPECT_FALSE(fs::exists(target + "/SHA256SUMS"));
  EXPECT_FALSE(fs::exists(target + "/record_0.tag"));
}

TEST_F(AcquireWindowTest, WithNothingOpenNoDialogComes) {
  if (!OwnUserFolders) GTEST_SKIP() << NoOwnUserFolders;
  EXPECT_EQ(Acquire({root_ + "Documents"}), 0u);
  ASSERT_EQ(boxes_.Records().size(), 1u);
  EXPECT_EQ(boxes_.Records()[0].text.toStdString(), player::texts::MainText(player::texts::TextKey::NotLoadedText));
}

}  // namespace
}  // namespace kesto::ui::testing
